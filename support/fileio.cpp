#include "support/fileio.h"

namespace support {

bool open_for_read(File& file, const std::string& name) {
  file.files().take_result();  // an error left by earlier work must not count
  file.assign(name);
  file.open();
  return file.files().take_result() == 0;
}

bool close_file(File& file) {
  file.files().take_result();
  file.close();
  return file.files().take_result() == 0;
}

}  // namespace support
