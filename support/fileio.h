#pragma once
// Opening and closing a data file for reading. Each reports success as a
// boolean and leaves no I/O error pending behind it.

#include <string>

#include "platform/machine.h"
#include "platform/runtime_file.h"

namespace support {

// A file variable of the program's run time; its failures go to the
// machine's pending I/O result.
class File : public pc::RuntimeFile {
 public:
  File() : RuntimeFile(pc::machine().files()) {}
};

bool open_for_read(File& file, const std::string& name);
bool close_file(File& file);

}  // namespace support
