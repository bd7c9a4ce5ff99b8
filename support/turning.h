#pragma once
// What the turning-picture programs share: their sine and cosine tables, and
// the wrap that keeps the origin on the 320x200 tiling.

#include <array>
#include <cmath>
#include <cstdint>

#include "support/types.h"

namespace support {

// 256 entries: sine and cosine of i/255 of a full turn, times 256, truncated
// toward zero. The divisor is 255, so entry 255 is a full turn again, like 0.
template <typename Entry>
void fill_turn_tables(std::array<Entry, 256>& sin_table, std::array<Entry, 256>& cos_table) {
  for (int i = 0; i < 256; ++i) {
    // 6.283185307176609 is the Real nearest to 2 pi; the multiplication comes first.
    const Real x = Real(i) * 6.283185307176609 / 255.0;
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

}  // namespace support
