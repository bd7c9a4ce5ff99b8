#pragma once
// Where each sample of a squeezed line comes from. The places depend only on
// the line's length and its count of samples, and margins of 0..40 keep every
// count within 80 of the length: each such count's places are worked out
// once, and a line's samples are then look-ups.

#include <algorithm>
#include <array>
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

// Four such groups, 32 samples, for a 32-byte register. One `pick` serves
// two shuffles: it is the four groups' picks in order, samples 0..15 in its
// low half and 16..31 in its high half. Shuffled from 16 bytes at `base[0]`
// (low half) and `base[2]` (high half) it gives samples 0..7 and 16..23 in
// the halves' first 8 bytes; from `base[1]` and `base[3]`, samples 8..15
// and 24..31 in their last 8. The two blended are the 32 samples in order,
// stored at wide_start(g, count). The four bases, each below 256, are one
// word, base[q] in byte q: one load for the four. The last group starts 32
// samples before the end, overlapping the one before it.
inline constexpr int kWideGroup = 32;
struct WidePick {
  alignas(32) std::uint8_t pick[32];
};

struct Plan {
  std::vector<std::uint16_t> places;
  std::vector<std::uint16_t> column_offsets;  // place * 320, for lines down a column
  std::vector<SampleGroup> groups;
  // For lines of a column's length turned on their side.
  std::vector<WidePick> wide_picks;
  std::vector<std::uint32_t> wide_bases;
};

inline int group_start(int g, int count) { return std::min(g * kGroup, count - kGroup); }
inline int wide_groups(int count) { return (count + kWideGroup - 1) / kWideGroup; }
inline int wide_start(int g, int count) { return std::min(g * kWideGroup, count - kWideGroup); }

// Every count's plan for lines of one length.
class PlanTable {
 public:
  explicit PlanTable(int length);
  // The plan for a line with these margins, or null where the table has none.
  const Plan* plan(int first_margin, int second_margin) const {
    if (first_margin < 0 || second_margin < 0) return nullptr;
    const int i = kMostMarginBytes - first_margin - second_margin;
    return i >= 0 && i <= kMostMarginBytes ? &by_count_[i] : nullptr;
  }

 private:
  static constexpr int kMostMarginBytes = 80;
  std::array<Plan, kMostMarginBytes + 1> by_count_;
};

// The tables for rows (320 bytes) and columns (200), made on first use.
const PlanTable& row_plans();
const PlanTable& column_plans();

// The plan for a line of the program's two lengths with margins that are
// not negative and together at most 80, or null.
const Plan* plan_for_line(int length, int first_margin, int second_margin);

}  // namespace wobbler1
