#pragma once
// What the four turning-picture programs share: their sine and cosine
// tables, the wrap that keeps the origin on the 320x200 tiling, and their
// start-up and end around the screen buffer.

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "support/memblock.h"
#include "support/run.h"
#include "support/types.h"

namespace support {

// 256 entries: sine and cosine of i/255 of a full turn, times 256, truncated
// toward zero. The divisor is 255, so entry 255 is a full turn again, like 0.
template <typename Entry>
void fill_turn_tables(std::array<Entry, 256>& sin_table, std::array<Entry, 256>& cos_table) {
  for (int i = 0; i < 256; ++i) {
    const Real x = Real(i) * kTwoPi / 255.0;  // the multiplication comes first
    sin_table[i] = static_cast<Entry>(std::trunc(std::sin(x) * 256.0));
    cos_table[i] = static_cast<Entry>(std::trunc(std::cos(x) * 256.0));
  }
}

// Brings the origin back onto the picture by one period each way (320
// columns, 200 rows); a farther origin stays outside.
inline void wrap_origin(std::int32_t& x, std::int32_t& y) {
  if (x > 319) x -= 320;
  if (x < 0) x += 320;
  if (y > 199) y -= 200;
  if (y < 0) y += 200;
}

// gyrate1's and gyrate2's motion each frame: two steps of turn, and a drift
// of (10, -6) with the origin kept on the tiling.
inline void turn_and_drift(std::uint8_t& angle, std::int32_t& x, std::int32_t& y) {
  angle = static_cast<std::uint8_t>(angle + 2);
  x += 10;
  y -= 6;
  wrap_origin(x, y);
}

// The turning programs' screen buffer is 16 bytes longer than a frame.
inline constexpr std::uint32_t kTurningBufferBytes = 64016;

// Takes the screen buffer. When it or the picture (loaded before) is
// missing, writes the program's failure line ("Allocation error."), frees
// what there is and returns false.
bool take_screen_buffer(Run& run, std::string_view failure_line, Segment& screen_buffer, BlockAddress& picture);
// The end of a run: text mode, then the picture and the buffer freed.
void hand_back_screen(Run& run, BlockAddress& picture, Segment& screen_buffer);

}  // namespace support
