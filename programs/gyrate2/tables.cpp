// The sine and cosine tables (256 entries over a full turn, both ends
// included) and the start of every picture row.

#include "programs/gyrate2/gyrate2.h"
#include "support/turning.h"

namespace gyrate2 {

void build_tables(State& s) {
  support::fill_turn_tables(s.sin_table, s.cos_table);
  for (int y = 0; y < 200; ++y) s.row_offset[y] = static_cast<std::uint16_t>(y * 320);
}

}  // namespace gyrate2
