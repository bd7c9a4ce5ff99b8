#include <gtest/gtest.h>

#include <algorithm>

#include "programs/gyrate2/gyrate2.h"
#include "support/memblock.h"
#include "test_support.h"

using namespace gyrate2;

class Gyrate2Test : public testing_support::ProgramTest<State> {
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
    if (s.picture.is_nil()) s.picture = support::alloc_block(run(), 64000);
    if (s.screen_buffer == 0) s.screen_buffer = support::alloc_segment(run(), 64016);
    std::uint8_t* p = support::block_bytes(run(), s.picture, 64000);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) p[y * 320 + x] = static_cast<std::uint8_t>(value(x, y));
  }
  const std::uint8_t* screen() { return support::segment_bytes(run(), state().screen_buffer, 64000); }
};

TEST_F(Gyrate2Test, TablesHoldSineAndCosineTimes256AndTheRowStarts) {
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
  EXPECT_EQ(s.row_offset[0], 0);
  EXPECT_EQ(s.row_offset[1], 320);
  EXPECT_EQ(s.row_offset[199], 63680);
}

TEST_F(Gyrate2Test, FirstFrameGeometry) {
  first_frame_geometry();
  const State& s = state();
  EXPECT_EQ(s.angle, 193);
  EXPECT_EQ(s.origin_x, 10);
  EXPECT_EQ(s.origin_y, 194);
  EXPECT_EQ(s.top_right_x, 647);
  EXPECT_EQ(s.top_right_y, 179);
  EXPECT_EQ(s.bottom_left_x, 27);
  EXPECT_EQ(s.bottom_left_y, 592);
  EXPECT_EQ(s.du_pixel, 130457);
  EXPECT_EQ(s.dv_pixel, -3072);
  EXPECT_EQ(s.du_row, 5570);
  EXPECT_EQ(s.dv_row, 130416);
}

TEST_F(Gyrate2Test, GeometryAtAngle1DividesTowardZero) {
  State& s = state();
  s.angle = 1;
  s.origin_x = 0;
  s.origin_y = 0;
  s.top_length = 640;
  s.side_length = 400;
  frame_geometry(state());
  EXPECT_EQ(s.top_right_x, -17);  // -4480 div 256
  EXPECT_EQ(s.top_right_y, -637);
  EXPECT_EQ(s.bottom_left_x, 398);
  EXPECT_EQ(s.bottom_left_y, -9);
  EXPECT_EQ(s.du_pixel, -3481);
  EXPECT_EQ(s.dv_pixel, -130457);
  EXPECT_EQ(s.du_row, 130416);
  EXPECT_EQ(s.dv_row, -2949);
}

TEST_F(Gyrate2Test, TheOriginStaysInsideThePicture) {
  State& s = state();
  s.origin_x = 310;
  s.origin_y = 2;
  s.angle = 255;
  advance_motion(state());
  EXPECT_EQ(s.origin_x, 0);
  EXPECT_EQ(s.origin_y, 196);
  EXPECT_EQ(s.angle, 1);
}

TEST_F(Gyrate2Test, WrapsKeepCoordinatesInOnePeriod) {
  struct Case {
    std::int32_t value, expected;
  };
  for (Case c : {Case{319 * kOne + kOne / 2, 319 * kOne + kOne / 2}, Case{320 * kOne, 0},
                 Case{-1, 320 * kOne - 1}, Case{319 * kOne, 319 * kOne}, Case{0, 0},
                 Case{321 * kOne + 5, kOne + 5}}) {
    std::int32_t u = c.value;
    wrap_horizontal(u);
    EXPECT_EQ(u, c.expected) << "column " << c.value;
  }
  for (Case c : {Case{199 * kOne + kOne / 2, 199 * kOne + kOne / 2}, Case{200 * kOne, 0},
                 Case{-1, 200 * kOne - 1}, Case{-2 * kOne, 198 * kOne}}) {
    std::int32_t v = c.value;
    wrap_vertical(v);
    EXPECT_EQ(v, c.expected) << "row " << c.value;
  }
}

TEST_F(Gyrate2Test, ThePixelJustReadReplacesTheLowByteOfU) {
  // A step just short of one pixel: from u = 0 the second pixel is still
  // in column 0, unless the 255 read at column 0 pushes u over into column 1.
  make_blocks([](int x, int) { return x == 0 ? 255 : x == 1 ? 77 : 3; });
  State& s = state();
  s.du_pixel = kOne - 100;
  s.dv_pixel = 0;
  s.row_u = 0;
  s.row_v = 0;
  draw_row(state());
  EXPECT_EQ(screen()[0], 255);
  EXPECT_EQ(screen()[1], 77);

  make_blocks([](int x, int) { return x == 0 ? 0 : x == 1 ? 77 : 3; });
  s.write_position = 0;
  draw_row(state());
  EXPECT_EQ(screen()[1], 0);  // a 0 read leaves u short of column 1
  EXPECT_EQ(s.write_position, 320);
}

TEST_F(Gyrate2Test, FirstFrameStartsEachRowAtTheExactRowStart) {
  first_frame_geometry();
  make_blocks([](int x, int) { return x; });
  draw_frame(state());
  std::vector<int> columns(screen(), screen() + 2);
  int second_row_column = screen()[320];
  make_blocks([](int, int y) { return y; });
  draw_frame(state());
  EXPECT_EQ(columns[0], 10);
  EXPECT_EQ(screen()[0], 194);
  EXPECT_EQ(columns[1], 11);   // 10 + 1.99 px
  EXPECT_EQ(screen()[1], 193);  // 194 - 0.047
  // Row 2 starts at (10 + 5570 / 65536, 194 + 130416 / 65536) wrapped: (10.08, 195.99).
  EXPECT_EQ(second_row_column, 10);
  EXPECT_EQ(screen()[320], 195);
  // After 200 rows the row start has wrapped in both directions and stays inside.
  EXPECT_GE(state().row_u, 0);
  EXPECT_LT(state().row_u, kColumns);
  EXPECT_GE(state().row_v, 0);
  EXPECT_LT(state().row_v, kRows);
  EXPECT_EQ(state().write_position, 64000);
}

TEST_F(Gyrate2Test, ASmallPictureTilesWithThe320x200BlockAndColour0Around) {
  first_frame_geometry();
  make_blocks([](int x, int y) { return (x < 100 && y < 50) ? 9 : 0; });
  draw_frame(state());
  auto nines = std::count(screen(), screen() + 64000, 9);
  auto zeros = std::count(screen(), screen() + 64000, 0);
  EXPECT_EQ(nines + zeros, 64000);
  EXPECT_NEAR(static_cast<double>(nines) / 64000.0, 5000.0 / 64000.0, 0.02);
}

// draw_row keeps u without its low byte and reads each next pixel at both
// places the low byte's carry can send it; here is the walk in its literal
// form, u whole and its low byte replaced by each pixel read.
static void literal_draw_row(const State& s, const std::uint8_t* picture, std::uint8_t* out) {
  std::int32_t u = s.row_u, v = s.row_v;
  for (int i = 0; i < 320; ++i) {
    std::int32_t row = v >> 16, column = u >> 16;
    std::uint8_t c = picture[s.row_offset[row] + column];
    u = static_cast<std::int32_t>((static_cast<std::uint32_t>(u) & 0xFFFFFF00u) | c);
    out[i] = c;
    u += s.du_pixel;
    v += s.dv_pixel;
    wrap_horizontal(u);
    wrap_vertical(v);
  }
}

TEST_F(Gyrate2Test, DrawRowMatchesTheLiteralWalkAtEveryAngle) {
  std::uint32_t noise = 12345;
  make_blocks([&](int, int) { return (noise = noise * 1103515245u + 12345u) >> 24; });
  const std::uint8_t* picture = support::block_bytes(run(), state().picture, 64000);
  State& s = state();
  s.origin_x = 0;
  s.origin_y = 0;
  s.angle = 191;
  std::vector<std::uint8_t> expected(320);
  int rows_differing = 0;
  for (int frame = 0; frame < 128; ++frame) {  // every angle the animation reaches
    advance_motion(state());
    s.top_length = 640;
    s.side_length = 400;
    frame_geometry(state());
    s.row_u = s.origin_x * kOne + frame * 977;  // row starts with every kind of low byte
    s.row_v = s.origin_y * kOne;
    for (int row = 0; row < 200; row += 7) {
      s.write_position = 0;
      literal_draw_row(s, picture, expected.data());
      draw_row(state());
      if (!std::equal(expected.begin(), expected.end(), screen())) ++rows_differing;
      s.row_u += s.du_row;
      s.row_v += s.dv_row;
      wrap_horizontal(s.row_u);
      wrap_vertical(s.row_v);
    }
  }
  EXPECT_EQ(rows_differing, 0);
}
