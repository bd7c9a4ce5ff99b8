// The sine and cosine tables: 256 entries over a full turn, both ends included.
#include <cmath>

#include "programs/gyrate1/gyrate1.h"

namespace gyrate1 {

void build_tables() {
  State& s = state();
  for (int i = 0; i < 256; ++i) {
    Real x = Real(i) * 6.283185307176609;  // the multiplication first, then the division
    x = x / 255.0;
    s.sin_table[i] = static_cast<std::int32_t>(std::trunc(std::sin(x) * 256.0));
    s.cos_table[i] = static_cast<std::int32_t>(std::trunc(std::cos(x) * 256.0));
  }
}

}  // namespace gyrate1
