#include "support/fileio.h"

namespace support {

bool open_for_read(File& file, const std::string& name) {
  file.io().take();  // an error left by earlier work must not count
  file.assign(name);
  file.open();
  return file.io().take() == 0;
}

bool close_file(File& file) {
  file.io().take();
  file.close();
  return file.io().take() == 0;
}

}  // namespace support
