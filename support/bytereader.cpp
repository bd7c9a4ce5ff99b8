/*
 * Hands out a file's bytes singly from a buffer that belongs to the run, not to the file, so
 * changing files or seeking needs reset_reader first.
 */
#include "support/bytereader.h"

#include "support/run_context.h"

namespace support {

namespace {
ModuleState::ByteReader& reader() { return current_run().modules.reader; }
}  // namespace

void reset_reader() {
  reader().index = kReaderBufferBytes + 1;
  reader().count = 0;
  reader().drained = false;
}

std::uint8_t read_byte(File& file) {
  ModuleState::ByteReader& r = reader();
  r.eof = false;
  r.status = 0;
  ++r.index;
  if (r.index > r.count) {
    r.count = r.drained ? 0 : static_cast<std::uint16_t>(file.block_read(r.buffer.data(), kReaderBufferBytes));
    r.index = 1;
    if (r.count == 0) {
      r.drained = true;
      r.eof = true;
      r.status = 2;
      // With count 0, the next call steps index to 1, past count, and lands in this branch again.
      r.index = 0;
      return 0;
    }
  }
  return r.buffer[r.index - 1];
}

bool reader_eof() { return reader().eof; }

std::uint8_t reader_status() { return reader().status; }

}  // namespace support
