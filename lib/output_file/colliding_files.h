#pragma once
// Outputs that would destroy one another, or what the run reads, are refused
// before anything is written: two outputs naming one file, or an output
// that is one of the inputs. Files are the same when they are one inode
// (through links, hard links and /dev/stdout alike), or, for names not
// taken yet, when their folders resolve to one and the names match. "-" is
// whatever standard output is. The null device is never a collision: what
// goes there is thrown away anyway.

#include <span>
#include <string>

namespace output_file {

// A file named on a command line: what named it ("--gif", "OUT", "plasma's
// input"; may be empty) and its path.
struct NamedFile {
  std::string what;
  std::string path;
};

// "" when every output is a file of its own and none is an input; else one
// line naming both, "--gif a.mp4 and --video a.mp4 are the same file" or
// "--gif plasma.dat would overwrite plasma's input plasma.dat".
std::string colliding_files(std::span<const NamedFile> outputs, std::span<const NamedFile> inputs = {});

}  // namespace output_file
