// The sine and cosine tables (256 entries over a full turn, both ends
// included) and the start of every picture row.
#include <cmath>

#include "programs/gyrate2/gyrate2.h"

namespace gyrate2 {

void build_tables() {
  State& s = state();
  for (int i = 0; i < 256; ++i) {
    support::Real x = support::Real(i) * 6.283185307176609 / 255.0;  // multiplication first
    s.sin_table[i] = static_cast<std::int32_t>(std::trunc(std::sin(x) * 256.0));
    s.cos_table[i] = static_cast<std::int32_t>(std::trunc(std::cos(x) * 256.0));
  }
  for (int y = 0; y < 200; ++y) s.row_offset[y] = static_cast<std::uint16_t>(y * 320);
}

}  // namespace gyrate2
