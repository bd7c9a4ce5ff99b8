#pragma once
// Every variable the support modules keep between calls, in one place. On
// a PC each is a module variable that a program starts with at its initial
// value; here each run has its own (support::Run, support/run.h), made fresh
// when the run begins.

#include <array>
#include <cstdint>
#include <optional>

namespace support {

inline constexpr std::uint16_t kReaderBufferBytes = 4096;

struct ModuleState {
  // memblock: link the upper memory into the DOS chain for every call.
  bool use_upper_memory = true;
  // pcx: why the last load_pcx failed (0: it did not).
  std::uint8_t pcx_status = 0;
  // bytereader: its buffer, the 1-based index of the last byte handed out,
  // the bytes in the buffer, what the last read_byte found, and whether the
  // file has said end of file (it is not asked again until reset_reader).
  struct ByteReader {
    std::array<std::uint8_t, kReaderBufferBytes> buffer{};
    std::uint16_t index = 0;
    std::uint16_t count = 0;
    bool eof = false;
    std::uint8_t status = 0;
    bool drained = false;
  } reader;
  // screen: the scan code of an extended key whose character 0 read_key
  // has returned, which the next read_key returns.
  std::optional<std::uint8_t> kept_scan_code;
};

}  // namespace support
