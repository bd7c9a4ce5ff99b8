#pragma once
// Opening and closing a data file for reading. Each reports success as a
// boolean and leaves no I/O error pending behind it.

#include <string>

#include "machine/runtime_file.h"
#include "support/run_context.h"

namespace support {

// A file variable of the program's run time; its failures go to the
// pending I/O result of the machine the program runs on.
class File : public pc::RuntimeFile {
 public:
  File() : RuntimeFile(running_machine().files()) {}
};

bool open_for_read(File& file, const std::string& name);
bool close_file(File& file);

}  // namespace support
