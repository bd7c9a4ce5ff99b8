#pragma once
// One plasma picture, the sum of two windows of the map, as a function of
// its inputs, so that its forms can be set side by side.

#include <cstdint>

#include "support/run.h"

namespace plasma {

// In run's memory, row r of each window starts at offset `first` (or `second`) of segment
// map_segment + 32 r (a map row is 512 bytes); its 60 groups of four bytes
// are added as 32-bit values, low byte leftmost, into columns 40..279 of
// row r of screen (320 x 200 bytes). Offsets are 16-bit: a window row that
// runs past offset FFFFh goes on at offset 0 of its segment. sum_windows
// picks the fastest form this processor runs; every form gives the same
// bytes.
void sum_windows(support::Run& run, std::uint16_t map_segment, std::uint16_t first,
                 std::uint16_t second, std::uint8_t* screen);

// The forms themselves, for tests and benchmarks. The reference form goes
// group by group, through the machine's segment arithmetic, as stated. The
// others add whole rows in vectors where both windows are plain runs of
// memory (and go as the reference does elsewhere): the build's baseline
// vectors, or AVX2's, which may only run where the processor has AVX2.
void sum_windows_reference(support::Run& run, std::uint16_t map_segment, std::uint16_t first,
                           std::uint16_t second, std::uint8_t* screen);
void sum_windows_portable(support::Run& run, std::uint16_t map_segment, std::uint16_t first,
                          std::uint16_t second, std::uint8_t* screen);
void sum_windows_avx2(support::Run& run, std::uint16_t map_segment, std::uint16_t first,
                      std::uint16_t second, std::uint8_t* screen);

}  // namespace plasma
