// Each count's sample places and their groups, worked out once.
#include "programs/wobbler1/plan.h"

#include <array>
#include <iterator>

#include "support/pcx.h"

namespace wobbler1 {

namespace {

// The 8 samples from k0 on, picked from 16 bytes at most `length` - 16 in
// (so the load stays inside the line); bytes of `pick` past the 8 pick 0.
SampleGroup group_at(const std::vector<std::uint16_t>& places, int k0, int length) {
  SampleGroup group{};
  // Near the line's end the base stops at length - 16 and the picks grow instead: with 240 samples
  // of 320, the last group starts at place 309, so base is 304 and place 319 becomes pick 15.
  group.base = static_cast<std::uint16_t>(std::min<int>(places[k0], length - 16));
  std::fill(std::begin(group.pick), std::end(group.pick), 0x80);  // 0x80 picks 0
  for (int i = 0; i < kGroup; ++i)
    group.pick[i] = static_cast<std::uint8_t>(places[k0 + i] - group.base);
  return group;
}

Plan plan_for(int length, int count) {
  Plan plan;
  plan.places.reserve(static_cast<std::size_t>(count));
  for_each_place(length, count, InlineRound{},
                 [&](int place) { plan.places.push_back(static_cast<std::uint16_t>(place)); });
  for (int g = 0; g * kGroup < count; ++g)
    plan.groups.push_back(group_at(plan.places, group_start(g, count), length));
  if (length == support::kScreenHeight) {
    // Only the 200-byte length gets offsets: the largest, 199 * 320 = 63680, still fits 16 bits,
    // which a place near 319 would not.
    for (const std::uint16_t place : plan.places)
      plan.column_offsets.push_back(static_cast<std::uint16_t>(place * support::kScreenWidth));
    for (int g = 0; g < wide_groups(count); ++g) {
      const int k0 = wide_start(g, count);
      WidePick pick{};
      std::uint32_t bases = 0;
      for (int quarter = 0; quarter < 4; ++quarter) {
        const SampleGroup group = group_at(plan.places, k0 + quarter * kGroup, length);
        // A base here is at most 200 - 16 = 184, so each fits its own byte without spilling into
        // the next.
        bases |= std::uint32_t{group.base} << (8 * quarter);
        std::copy(group.pick, group.pick + kGroup, pick.pick + quarter * kGroup);
      }
      plan.wide_picks.push_back(pick);
      plan.wide_bases.push_back(bases);
    }
  }
  return plan;
}

}  // namespace

PlanTable::PlanTable(int length) {
  // Entry i holds the count length - 80 + i, matching the index plan() derives: margins 15 and 25
  // give entry 40, 160 samples of 200.
  for (int i = 0; i <= kMostMarginBytes; ++i)
    by_count_[i] = plan_for(length, length - kMostMarginBytes + i);
}

const PlanTable& row_plans() {
  // Built on the first call only; pointers to its plans stay valid afterwards.
  static const PlanTable rows(support::kScreenWidth);
  return rows;
}

const PlanTable& column_plans() {
  static const PlanTable columns(support::kScreenHeight);
  return columns;
}

// A null result sends squeeze_line_portable to stepping through the line instead.
const Plan* plan_for_line(int length, int first_margin, int second_margin) {
  if (length == support::kScreenWidth) return row_plans().plan(first_margin, second_margin);
  if (length == support::kScreenHeight) return column_plans().plan(first_margin, second_margin);
  return nullptr;
}

}  // namespace wobbler1
