/*
 * Serves single bytes from a buffer the whole run shares, so a new file or a seek needs
 * reset_reader first, or leftover bytes come out.
 */
#include "support/bytereader.h"

namespace support {

void reset_reader(Run& run) {
  ModuleState::ByteReader& r = run.modules.reader;
  r.index = kReaderBufferBytes + 1;
  r.count = 0;
  r.drained = false;
}

std::uint8_t read_byte(Run& run, File& file) {
  ModuleState::ByteReader& r = run.modules.reader;
  r.eof = false;
  r.status = 0;
  ++r.index;
  if (r.index > r.count) {
    // A short block of 10 bytes still serves indexes 1 to 10; the end is a refill that yields 0.
    r.count = r.drained ? 0 : static_cast<std::uint16_t>(file.block_read(r.buffer.data(), kReaderBufferBytes));
    r.index = 1;
    if (r.count == 0) {
      r.drained = true;
      r.eof = true;
      r.status = 2;
      r.index = 0;
      return 0;
    }
  }
  return r.buffer[r.index - 1];
}

bool reader_eof(Run& run) { return run.modules.reader.eof; }

std::uint8_t reader_status(Run& run) { return run.modules.reader.status; }

}  // namespace support
