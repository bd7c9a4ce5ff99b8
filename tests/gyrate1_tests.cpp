/*
 * Checks a program that turns a 320x200 picture, following one frame from its sine tables to its
 * pixels. The fixture fills the tables in SetUp; advance_motion moves origin and angle,
 * frame_geometry turns them into two corners and four fractional steps, and draw_frame walks the
 * picture with those steps into the screen buffer. The stages hand over through the shared State,
 * so a test runs them in that order or sets the fields an earlier stage would have left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "programs/gyrate1/gyrate1.h"
#include "support/memblock.h"
#include "test_support.h"

using namespace gyrate1;

class Gyrate1Test : public testing_support::ProgramTest<State> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    build_tables(state());
  }

  // The state animate sets up before its first frame, then that frame's motion and geometry.
  void first_frame_geometry() {
    State& s = state();
    s.origin_x = 0;
    s.origin_y = 0;
    // advance_motion adds 2 before frame_geometry reads the angle, so the first frame is worked
    // out at 193.
    s.angle = 191;
    advance_motion(state());
    s.top_length = 640;
    s.side_length = 400;
    frame_geometry(state());
  }

  // A picture whose every byte is value(column, row), and a screen buffer.
  template <typename F>
  void make_blocks(F value) {
    State& s = state();
    s.picture = support::alloc_block(run(), 64000);
    s.screen_buffer = support::alloc_segment(run(), 64016);
    std::uint8_t* p = support::block_bytes(run(), s.picture, 64000);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) p[y * 320 + x] = static_cast<std::uint8_t>(value(x, y));
  }
  const std::uint8_t* screen() { return support::segment_bytes(run(), state().screen_buffer, 64000); }
};

// Entries are cut toward zero, not rounded. A quarter turn is 63.75 steps, so entry 64 lies just
// past it and its cosine of about -1.58 is stored as -1.
TEST_F(Gyrate1Test, TablesHoldSineAndCosineTimes256OverAFullTurnIn255Steps) {
  const State& s = state();
  EXPECT_EQ(s.sin_table[0], 0);
  EXPECT_EQ(s.sin_table[1], 6);
  EXPECT_EQ(s.cos_table[1], 255);
  EXPECT_EQ(s.sin_table[64], 255);
  EXPECT_EQ(s.cos_table[64], -1);
  EXPECT_EQ(s.sin_table[65], 255);
  EXPECT_EQ(s.cos_table[65], -7);
  EXPECT_EQ(s.sin_table[193], -255);
  EXPECT_EQ(s.cos_table[193], 11);
  EXPECT_EQ(s.cos_table[85], -127);  // in double precision, a hair above -128
  for (int i = 0; i < 256; ++i) {
    EXPECT_LE(std::abs(s.sin_table[i]), 256) << i;
    EXPECT_LE(std::abs(s.cos_table[i]), 256) << i;
  }
}

TEST_F(Gyrate1Test, FirstFrameGeometry) {
  first_frame_geometry();
  const State& s = state();
  EXPECT_EQ(s.angle, 193);
  EXPECT_EQ(s.origin_x, 10);
  EXPECT_EQ(s.origin_y, 194);
  // The top edge spans 640 * 255 / 256, cut to 637, and 10 + 637 = 647. The step per pixel is then
  // 637 / 320 = 1.990625.
  EXPECT_EQ(s.top_right_x, 647);
  EXPECT_EQ(s.top_right_y, 179);
  EXPECT_EQ(s.bottom_left_x, 27);
  EXPECT_EQ(s.bottom_left_y, 592);
  EXPECT_DOUBLE_EQ(s.du_pixel, 1.990625);
  EXPECT_DOUBLE_EQ(s.dv_pixel, -0.046875);
  EXPECT_DOUBLE_EQ(s.du_row, 0.085);
  EXPECT_DOUBLE_EQ(s.dv_row, 1.99);
}

TEST_F(Gyrate1Test, GeometryAtAngle1RoundsTowardZero) {
  State& s = state();
  s.angle = 1;
  s.origin_x = 0;
  s.origin_y = 0;
  s.top_length = 640;
  s.side_length = 400;
  frame_geometry(state());
  // 640 * -7 / 256 is -17.5: cutting toward zero gives -17, where flooring would give -18.
  EXPECT_EQ(s.top_right_x, -17);
  EXPECT_EQ(s.top_right_y, -637);
  EXPECT_EQ(s.bottom_left_x, 398);
  EXPECT_EQ(s.bottom_left_y, -9);
  EXPECT_DOUBLE_EQ(s.du_pixel, -0.053125);
  EXPECT_DOUBLE_EQ(s.dv_pixel, -1.990625);
  EXPECT_DOUBLE_EQ(s.du_row, 1.99);
  EXPECT_DOUBLE_EQ(s.dv_row, -0.045);
}

TEST_F(Gyrate1Test, TheOriginStaysInsideThePicture) {
  State& s = state();
  s.origin_x = 310;
  s.origin_y = 2;
  s.angle = 255;
  advance_motion(state());
  // 310 + 10 reaches 320 and comes back as 0, 2 - 6 = -4 comes back as 196, and the angle wraps
  // modulo 256: 257 becomes 1.
  EXPECT_EQ(s.origin_x, 0);
  EXPECT_EQ(s.origin_y, 196);
  EXPECT_EQ(s.angle, 1);
}

TEST_F(Gyrate1Test, EdgeWrapRestartsAtTheOtherEdgeDroppingTheOvershoot) {
  struct Case {
    Real value, top, expected;
  };
  // The limit is the last index, not the size: 319.5 is still short of 320 but already goes to 0.
  // A value equal to the limit stays.
  for (Case c : {Case{319.0, 319.0, 319.0}, Case{319.5, 319.0, 0.0}, Case{-0.25, 319.0, 319.0},
                 Case{0.0, 319.0, 0.0}, Case{199.3, 199.0, 0.0}, Case{-0.01, 199.0, 199.0},
                 Case{150.75, 199.0, 150.75}}) {
    Real t = c.value;
    edge_wrap(t, c.top);
    EXPECT_EQ(t, c.expected) << c.value << " with top " << c.top;
  }
}

TEST_F(Gyrate1Test, FirstFrameRowsReadThePictureAlongTheTurnedLine) {
  first_frame_geometry();
  // Two looks at the same frame: one picture tells columns, one rows.
  make_blocks([](int x, int) { return x; });
  draw_frame(state(), state().origin_x, state().origin_y);
  // These are copies because the second draw_frame overwrites the same buffer.
  std::vector<int> columns(screen(), screen() + 4);
  std::vector<int> second_row_columns(screen() + 320, screen() + 321);
  std::vector<int> third_row_columns(screen() + 640, screen() + 641);
  std::uint8_t* p = support::block_bytes(run(), state().picture, 64000);
  for (int y = 0; y < 200; ++y) std::fill(p + y * 320, p + y * 320 + 320, static_cast<std::uint8_t>(y));
  draw_frame(state(), state().origin_x, state().origin_y);
  std::vector<int> rows(screen(), screen() + 4);

  // u runs 10, 11.99, 13.98, 15.97 and is cut to whole columns. v loses 0.046875 a pixel, so it
  // leaves row 194 at once and is still in row 193 at the fourth pixel.
  EXPECT_EQ(columns, (std::vector<int>{10, 11, 13, 15}));
  EXPECT_EQ(rows, (std::vector<int>{194, 193, 193, 193}));
  // The second row starts from (10.085, 195.99), the third from (10.17, 197.98): whole pixels.
  EXPECT_EQ(second_row_columns[0], 10);
  EXPECT_EQ(screen()[320], 195);
  EXPECT_EQ(third_row_columns[0], 10);
  EXPECT_EQ(screen()[640], 197);
  // 64000 after two frames shows that draw_frame starts writing from 0 again instead of carrying
  // on.
  EXPECT_EQ(state().write_position, 64000u);
}

TEST_F(Gyrate1Test, ASmallPictureTilesWithThe320x200BlockAndColour0Around) {
  first_frame_geometry();
  make_blocks([](int x, int y) { return (x < 100 && y < 50) ? 9 : 0; });
  draw_frame(state(), state().origin_x, state().origin_y);
  auto nines = std::count(screen(), screen() + 64000, 9);
  auto zeros = std::count(screen(), screen() + 64000, 0);
  EXPECT_EQ(nines + zeros, 64000);
  // The screen shows four picture areas, of which the image covers 5000 of 64000 pixels each.
  EXPECT_NEAR(static_cast<double>(nines) / 64000.0, 5000.0 / 64000.0, 0.02);
}
