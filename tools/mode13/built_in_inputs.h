#pragma once
// What each effect reads when the user brings nothing: the sample pictures
// (drawn by the samples library) and plasma's data (brewed by the brew
// library with its default seed), made in memory. The launcher and the web
// page both show these.

#include <cstdint>
#include <vector>

#include "programs/recipe.h"

namespace mode13 {

// The file's bytes: sample.pcx, sample.tga or plasma.dat.
std::vector<std::uint8_t> built_in_file(programs::Input input);

}  // namespace mode13
