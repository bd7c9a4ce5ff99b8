#pragma once
// Reading a tool's input file whole: a regular file only (a directory, pipe
// or device is refused without waiting on it), and no larger than the tool
// takes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace output_file {

// Reads path into bytes. Returns "" or the reason; too_large is the reason
// for a file of more than max_bytes.
std::string read_whole_input(const std::string& path, std::size_t max_bytes, const std::string& too_large,
                             std::vector<std::uint8_t>& bytes);

}  // namespace output_file
