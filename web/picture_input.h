#pragma once
// The conversion step between a file the page's user opened (or dropped)
// and the picture a program reads: a PCX for the programs that read one, a
// TGA for gyrate4. Photos (PNG, JPEG, GIF, BMP, PSD) are converted by the
// picture tool's library, as `picture IN OUT` would; PCX and TGA files go
// through unchanged, for the program's own loader to take or refuse with
// its failure line. A file that begins as none of these is no picture, and
// reaches no program.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "programs/program_table.h"

namespace web {

// Files larger than any picture the programs read could be.
inline constexpr std::size_t kLargestPictureFile = 16 * 1024 * 1024;

inline constexpr const char* kNotAPicture =
    "That file is not a picture: the effects take PNG, JPEG, GIF, BMP, PSD, PCX and TGA files.";

struct PictureFile {
  std::vector<std::uint8_t> bytes;  // what the program reads, when problem is empty
  std::string problem;              // why there is nothing to hand over
};

// The file the program that reads `input` gets for the opened file. Never
// throws: running out of memory is a problem like any other.
PictureFile picture_for_program(programs::Input input, std::span<const std::uint8_t> file);

}  // namespace web
