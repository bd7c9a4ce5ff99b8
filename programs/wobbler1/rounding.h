#pragma once
// Rounding to the nearest whole number with halves away from zero, as
// std::round does, inline: the library call was most of a frame's time.

#include <cmath>
#include <cstdint>

#include "support/types.h"

namespace wobbler1 {

// std::round(x) for every Real, the sign of zero included, with no call.
// From 2^52 on every Real is whole already (and infinities and NaN pass
// through); below it the whole part fits an int64 exactly and the fraction
// left over is exact too, so the comparison with 0.5 is exact.
inline support::Real round_half_away(support::Real x) {
  const support::Real magnitude = x < 0 ? -x : x;
  if (!(magnitude < 0x1p52)) return x;
  const auto whole = static_cast<support::Real>(static_cast<std::int64_t>(magnitude));
  const support::Real rounded = magnitude - whole >= 0.5 ? whole + 1.0 : whole;
  return std::copysign(rounded, x);
}

}  // namespace wobbler1
