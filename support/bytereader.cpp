#include "support/bytereader.h"

#include <array>

namespace support {

namespace {
std::array<std::uint8_t, kReaderBufferBytes> buffer;
std::uint16_t index = 0;  // 1-based position of the last byte handed out
std::uint16_t count = 0;  // bytes in the buffer
bool eof = false;
std::uint8_t status = 0;
bool drained = false;  // the file said end of file: not asked again until reset_reader
}  // namespace

void reset_reader() {
  index = kReaderBufferBytes + 1;
  count = 0;
  drained = false;
}

std::uint8_t read_byte(File& file) {
  eof = false;
  status = 0;
  ++index;
  if (index > count) {
    count = drained ? 0 : static_cast<std::uint16_t>(file.block_read(buffer.data(), kReaderBufferBytes));
    index = 1;
    if (count == 0) {
      drained = true;
      eof = true;
      status = 2;
      index = 0;
      return 0;
    }
  }
  return buffer[index - 1];
}

bool reader_eof() { return eof; }

std::uint8_t reader_status() { return status; }

}  // namespace support
