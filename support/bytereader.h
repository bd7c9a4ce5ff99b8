#pragma once
// Reads a file byte by byte through a 4096-byte buffer, one file read per
// 4096 bytes. At the end of the file every further byte reads as 0, and the
// file is not asked again until reset_reader: a picture whose data ends early
// costs one read, not one per missing byte.

#include <cstdint>

#include "support/fileio.h"
#include "support/run.h"

namespace support {

// The next read_byte refills the buffer from the file's current position.
void reset_reader(Run& run);
std::uint8_t read_byte(Run& run, File& file);
// Set by the last read_byte: it found the end of the file (status 2).
bool reader_eof(Run& run);
std::uint8_t reader_status(Run& run);

}  // namespace support
