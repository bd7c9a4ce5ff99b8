#pragma once
// The file an effect reads in the launcher: its built-in one, or the user's
// picture. A PCX for an effect that reads a PCX, and a TGA for the one
// that reads a TGA, are taken as they are; any other picture (a photo:
// PNG, JPEG, BMP, GIF, PSD, or a TGA for a PCX effect) is converted in
// memory by the picture library, as `mode13-picture` would. The file stays
// in memory: the effect's machine holds it under its name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/dos_files.h"
#include "programs/program_table.h"

namespace mode13 {

struct EffectInput {
  std::string file_name;  // a plain name: sample.pcx, picture.tga, plasma.dat, ...
  pc::FileBytes bytes;    // held by the effect's machine under file_name
  std::string error;      // a line naming the picture when it cannot be had
  // The program's arguments, which name file_name (plasma reads plasma.dat
  // by that name).
  std::vector<std::string> arguments(const programs::ProgramInfo& program) const;
};

EffectInput effect_input(const programs::ProgramInfo& program, const std::optional<std::string>& picture);

}  // namespace mode13
