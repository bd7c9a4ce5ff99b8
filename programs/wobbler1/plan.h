#pragma once
// Where each sample of a squeezed line comes from. The places depend only on
// the line's length and its count of samples, and margins of 0..40 keep every
// count within 80 of the length: each such count's places are worked out
// once, and a line's samples are then look-ups.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "programs/wobbler1/rounding.h"
#include "support/types.h"

namespace wobbler1 {

// The place of each sample of a line of `length` keeping `count` samples:
// the position accumulated by repeated addition, never recomputed from k.
template <typename Round, typename Use>
void for_each_place(int length, int count, Round round, Use&& use) {
  const support::Real step = support::Real(length) / support::Real(count);
  support::Real pos = 0.0;
  for (int k = 0; k < count; ++k) {
    use(static_cast<int>(round(pos)));
    pos = pos + step;
  }
}

struct InlineRound {
  support::Real operator()(support::Real pos) const { return round_half_away(pos); }
};

// A row's samples gathered 8 at a time: with a step below 2 the 8 places lie
// within 16 bytes, so one 16-byte load from `base` and one byte shuffle by
// `pick` (place - base) deliver them. The last group starts 8 samples before
// the end, overlapping the one before it, so that no group writes past the
// samples.
inline constexpr int kGroup = 8;
struct SampleGroup {
  alignas(16) std::uint8_t pick[16];
  std::uint16_t base;
};

// Two such groups side by side, 16 samples: the two halves of a 32-byte
// shuffle, each picking from its own 16 bytes (from `base[0]` and `base[1]`).
// The samples go to `start`; the last pair starts 16 samples before the end.
inline constexpr int kWideGroup = 16;
struct WideGroup {
  alignas(32) std::uint8_t pick[32];
  std::uint16_t base[2];
  std::uint16_t start;
};

struct Plan {
  std::vector<std::uint16_t> places;
  std::vector<std::uint16_t> column_offsets;  // place * 320, for lines down a column
  std::vector<SampleGroup> groups;
  std::vector<WideGroup> wide_groups;  // for lines of a column's length turned on their side
};

inline int group_start(int g, int count) { return std::min(g * kGroup, count - kGroup); }

// The plan for a line of the program's two lengths (320 and 200) with
// margins of 0..40, or null.
const Plan* plan_for_line(int length, int first_margin, int second_margin);

}  // namespace wobbler1
