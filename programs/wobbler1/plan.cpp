// Each count's sample places and their groups, worked out once.
#include "programs/wobbler1/plan.h"

#include <array>
#include <iterator>

#include "support/pcx.h"

namespace wobbler1 {

namespace {

constexpr int kMostMarginBytes = 80;

// The 8 samples from k0 on, picked from 16 bytes at most `length` - 16 in
// (so the load stays inside the line); bytes of `pick` past the 8 pick 0.
SampleGroup group_at(const std::vector<std::uint16_t>& places, int k0, int length) {
  SampleGroup group{};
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
    for (const std::uint16_t place : plan.places)
      plan.column_offsets.push_back(static_cast<std::uint16_t>(place * support::kScreenWidth));
    for (int start = 0; start < count; start += kWideGroup) {
      const int k0 = std::min(start, count - kWideGroup);
      WideGroup wide{};
      wide.start = static_cast<std::uint16_t>(k0);
      for (int half = 0; half < 2; ++half) {
        const SampleGroup group = group_at(plan.places, k0 + half * kGroup, length);
        wide.base[half] = group.base;
        std::copy(std::begin(group.pick), std::end(group.pick), wide.pick + 16 * half);
      }
      plan.wide_groups.push_back(wide);
    }
  }
  return plan;
}

class PlanTable {
 public:
  explicit PlanTable(int length) : length_(length) {
    for (int i = 0; i <= kMostMarginBytes; ++i)
      by_count_[i] = plan_for(length, length - kMostMarginBytes + i);
  }
  // The plan for count samples, or null where the table has none.
  const Plan* plan(int count) const {
    const int i = count - (length_ - kMostMarginBytes);
    return i >= 0 && i <= kMostMarginBytes ? &by_count_[i] : nullptr;
  }

 private:
  int length_;
  std::array<Plan, kMostMarginBytes + 1> by_count_;
};

}  // namespace

const Plan* plan_for_line(int length, int first_margin, int second_margin) {
  static const PlanTable rows(support::kScreenWidth), columns(support::kScreenHeight);
  if (first_margin < 0 || second_margin < 0) return nullptr;
  const int count = length - first_margin - second_margin;
  if (length == support::kScreenWidth) return rows.plan(count);
  if (length == support::kScreenHeight) return columns.plan(count);
  return nullptr;
}

}  // namespace wobbler1
