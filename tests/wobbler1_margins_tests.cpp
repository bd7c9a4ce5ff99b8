// The margins reused from one phase to the next against margins worked out
// afresh, for the program's run of phases and for any other jump.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "programs/wobbler1/margins.h"

namespace {

void expect_as_reference(wobbler1::MarginMaker& maker, std::uint16_t phase) {
  wobbler1::Margins expected;
  wobbler1::margins_reference(phase, expected);
  const wobbler1::Margins& actual = maker.at(phase);
  ASSERT_EQ(actual.left, expected.left) << "phase " << phase;
  ASSERT_EQ(actual.right, expected.right) << "phase " << phase;
  ASSERT_EQ(actual.top, expected.top) << "phase " << phase;
  ASSERT_EQ(actual.bottom, expected.bottom) << "phase " << phase;
}

// The program's phases: + 5 a frame, across the wrap from 65535 to 0.
TEST(MarginMaker, FramesAfterFramesMatchTheStatedMargins) {
  wobbler1::MarginMaker maker;
  std::uint16_t phase = 65000;
  for (int frame = 0; frame < 300; ++frame) {
    expect_as_reference(maker, phase);
    phase = static_cast<std::uint16_t>(phase + 5);
  }
}

// Moves that reuse all, some or none of the last tables, both ways.
TEST(MarginMaker, AnyJumpMatchesTheStatedMargins) {
  wobbler1::MarginMaker maker;
  std::uint16_t phase = 1234;
  for (const int move : {0, 0, 1, 199, 200, 201, 319, 320, 321, -1, -5, -199, -320, 32768, 65535,
                         -65535, 60000}) {
    phase = static_cast<std::uint16_t>(phase + move);
    expect_as_reference(maker, phase);
  }
}

// Every angle reaches every row and column: phases 199 apart cover them all,
// each table partly reused, partly new.
TEST(MarginMaker, EveryAngleMatchesTheStatedMargins) {
  wobbler1::MarginMaker maker;
  for (int phase = 0; phase < 65536 + 199; phase += 199)
    expect_as_reference(maker, static_cast<std::uint16_t>(phase));
}

}  // namespace
