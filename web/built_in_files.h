#pragma once
// What each effect reads when the user brings nothing (tools/mode13's
// built-in inputs), written into the page's in-memory file system on first use.

#include <cstdint>
#include <string>
#include <vector>

#include "programs/program_table.h"

namespace web {

// The argument a program with that input gets: the sample picture's path,
// or for plasma an empty one (it reads plasma.dat from the current folder,
// which is then there). Throws std::runtime_error when a file cannot be written.
std::string built_in_input(programs::Input input);

// Puts bytes under path in the page's in-memory file system (nothing else
// can see it or be half-way through it); false when it cannot.
bool store_in_page(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The folder for pictures the user opens.
inline constexpr const char* kOpenedPicturesFolder = "/opened";

}  // namespace web
