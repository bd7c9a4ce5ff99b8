#pragma once
// Opening and closing a data file for reading. Each reports success as a
// boolean and leaves no I/O error pending behind it.

#include <string>

#include "machine/runtime_file.h"
#include "support/run.h"

namespace support {

// A file variable of the program's run time; its failures go to the
// pending I/O result of the run's machine.
class File : public pc::RuntimeFile {
 public:
  explicit File(Run& run) : RuntimeFile(run.machine.files()) {}
};

bool open_for_read(File& file, const std::string& name);
bool close_file(File& file);

}  // namespace support
