#include "support/fileio.h"

#include "platform/machine.h"

namespace support {

bool open_for_read(File& file, const std::string& name) {
  pc::machine().take_io_result();  // an error left by earlier work must not count
  file.assign(name);
  file.reset();
  return pc::machine().take_io_result() == 0;
}

bool close_file(File& file) {
  pc::machine().take_io_result();
  file.close();
  return pc::machine().take_io_result() == 0;
}

}  // namespace support
