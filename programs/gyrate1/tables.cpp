// The sine and cosine tables: 256 entries over a full turn, both ends included.

#include "programs/gyrate1/gyrate1.h"
#include "support/turning.h"

namespace gyrate1 {

void build_tables(State& s) {
  support::fill_turn_tables(s.sin_table, s.cos_table);
}

}  // namespace gyrate1
