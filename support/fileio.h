#pragma once
// Opening and closing a data file for reading. Each reports success as a
// boolean and leaves no I/O error pending behind it.

#include <string>

#include "platform/runtime_file.h"

namespace support {

using File = pc::RuntimeFile;

bool open_for_read(File& file, const std::string& name);
bool close_file(File& file);

}  // namespace support
