// The inline rounding against std::round, bit for bit (the sign of zero too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "programs/wobbler1/rounding.h"

namespace {

using support::Real;

std::uint64_t bits(Real x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

void expect_as_library(Real x) {
  EXPECT_EQ(bits(wobbler1::round_half_away(x)), bits(std::round(x)))
      << std::hexfloat << x << " gave " << wobbler1::round_half_away(x);
}

TEST(RoundHalfAway, TrickyValuesRoundAsTheLibraryDoes) {
  const Real below_half = std::nextafter(0.5, 0.0);  // 0.5 - 1/2 ulp of 0.5
  const Real two52 = 0x1p52;
  for (const Real x : {0.0, 0.5, below_half, std::nextafter(0.5, 1.0), 1.5, 2.5, 3.5,
                       std::nextafter(1.0, 0.0), std::nextafter(1.5, 0.0),
                       two52 + 0.5,  // the nearest Real is 2^52 itself
                       two52 - 0.5, std::nextafter(two52, 0.0), two52, two52 + 1.0, 0x1p53,
                       0x1p63, 0x1p64, std::numeric_limits<Real>::max(),
                       std::numeric_limits<Real>::denorm_min(), std::numeric_limits<Real>::min(),
                       std::numeric_limits<Real>::infinity(), 319.5, 199.49999999999997}) {
    expect_as_library(x);
    expect_as_library(-x);
  }
  EXPECT_TRUE(std::isnan(wobbler1::round_half_away(std::numeric_limits<Real>::quiet_NaN())));
}

// Every position a line of 320 or 200 bytes steps through, whatever its
// count of samples: the stated accumulation, pos + length / count.
TEST(RoundHalfAway, EveryPositionOfEveryLineRoundsAsTheLibraryDoes) {
  for (const int length : {320, 200}) {
    for (int count = 1; count <= length; ++count) {
      const Real step = Real(length) / Real(count);
      Real pos = 0.0;
      for (int k = 0; k < count; ++k) {
        ASSERT_EQ(bits(wobbler1::round_half_away(pos)), bits(std::round(pos)))
            << "length " << length << " count " << count << " sample " << k << " at "
            << std::hexfloat << pos;
        pos = pos + step;
      }
    }
  }
}

}  // namespace
