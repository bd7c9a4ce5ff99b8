#pragma once
// The sine and cosine tables of the turning-picture programs: 256 entries,
// sine and cosine of i/255 of a full turn, times 256, truncated toward zero.
// The divisor is 255, so entry 255 is a full turn again, like entry 0.

#include <array>
#include <cmath>
#include <cstdint>

#include "support/types.h"

namespace support {

template <typename Entry>
void fill_turn_tables(std::array<Entry, 256>& sin_table, std::array<Entry, 256>& cos_table) {
  for (int i = 0; i < 256; ++i) {
    // 6.283185307176609 is the Real nearest to 2 pi; the multiplication comes first.
    const Real x = Real(i) * 6.283185307176609 / 255.0;
    sin_table[i] = static_cast<Entry>(std::trunc(std::sin(x) * 256.0));
    cos_table[i] = static_cast<Entry>(std::trunc(std::cos(x) * 256.0));
  }
}

}  // namespace support
