#pragma once
// Time on the machine, counted in periods of the VGA dot clock (25.175 MHz).
// A 320x200 mode-13h screen is 800 dots by 449 lines, so refresh n starts at
// exactly n * 359200 dots: refresh times are whole numbers, and comparisons
// with them (for instance against timer ticks) can be made exactly.

#include <cstdint>

namespace pc {

using Dots = std::int64_t;

inline constexpr std::int64_t kDotClockHz = 25'175'000;
inline constexpr Dots kDotsPerRefresh = 800 * 449;

// Start of refresh n.
constexpr Dots refresh_start(std::int64_t n) { return n * kDotsPerRefresh; }

// Index of the first refresh that starts strictly after t.
constexpr std::int64_t next_refresh_after(Dots t) {
  return t < 0 ? 0 : t / kDotsPerRefresh + 1;
}

// Conversions to and from nanoseconds for the real clock.
constexpr Dots dots_from_nanoseconds(std::int64_t ns) {
  return ns / 1000 * kDotClockHz / 1'000'000 + ns % 1000 * kDotClockHz / 1'000'000'000;
}
constexpr std::int64_t nanoseconds_from_dots(Dots d) {
  return d / kDotClockHz * 1'000'000'000 + d % kDotClockHz * 1'000'000'000 / kDotClockHz;
}

}  // namespace pc
