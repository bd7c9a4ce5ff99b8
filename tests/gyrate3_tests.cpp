#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/pc_keys.h"
#include "programs/gyrate3/gyrate3.h"
#include "programs/gyrate3/walk.h"
#include "test_support.h"

namespace {

// A minimal 256-colour run-length PCX: w x h pixels, one byte each.
std::vector<std::uint8_t> pcx_file(int w, int h, const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> f(128, 0);
  f[0] = 10;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  f[8] = static_cast<std::uint8_t>(w - 1);
  f[9] = static_cast<std::uint8_t>((w - 1) >> 8);
  f[10] = static_cast<std::uint8_t>(h - 1);
  f[11] = static_cast<std::uint8_t>((h - 1) >> 8);
  f[65] = 1;
  f[66] = static_cast<std::uint8_t>(w);
  f[67] = static_cast<std::uint8_t>(w >> 8);
  for (std::uint8_t p : pixels) {
    if (p >= 192) f.push_back(0xC1);
    f.push_back(p);
  }
  f.push_back(12);
  for (int i = 0; i < 768; ++i) f.push_back(static_cast<std::uint8_t>(i));
  return f;
}

pc::InputEvent key(const char* name) { return pc::press_event(*pc::find_pc_key(name)); }

// What a test reads of one frame, taken when the frame's retrace wait begins.
struct Frame {
  int angle;
  std::int32_t origin_x, origin_y, top_length, side_length;
  std::int32_t top_right_x, top_right_y, bottom_left_x, bottom_left_y;
  gyrate3::Steps steps;
};

class Gyrate3Test : public testing_support::ProgramTest<gyrate3::State> {
 protected:
  std::string picture() {
    return write_file("pic.pcx", pcx_file(4, 2, {1, 2, 3, 200, 5, 6, 7, 8})).string();
  }
  // Runs gyrate3 on the small picture; frames() holds each frame's numbers.
  int run_with_keys(const std::vector<std::pair<int, pc::InputEvent>>& keys) {
    for (const auto& [wait, event] : keys) script().after_wait(wait, event);
    when_wait_begins([this](std::int64_t) {
      auto& s = running_.get();
      const gyrate3::Steps steps = gyrate3::frame_geometry(s);  // the same corners again
      frames_.push_back(Frame{s.angle, s.origin_x, s.origin_y, s.top_length, s.side_length,
                              s.top_right_x, s.top_right_y, s.bottom_left_x, s.bottom_left_y,
                              steps});
    });
    return gyrate3::run(m(), {picture()}, running_.watch());
  }
  const std::vector<Frame>& frames() const { return frames_; }

 private:
  testing_support::WatchedState<gyrate3::State> running_;
  std::vector<Frame> frames_;
};

TEST_F(Gyrate3Test, TablesHoldTheTellingEntries) {
  gyrate3::build_tables(state());
  const auto& s = state();
  EXPECT_EQ(s.sin_table[0], 0);
  EXPECT_EQ(s.sin_table[1], 6);
  EXPECT_EQ(s.cos_table[1], 255);
  EXPECT_EQ(s.sin_table[64], 255);
  EXPECT_EQ(s.cos_table[64], -1);
  EXPECT_EQ(s.cos_table[65], -7);
  EXPECT_EQ(s.sin_table[192], -255);
  EXPECT_EQ(s.cos_table[192], 4);
  EXPECT_EQ(s.cos_table[193], 11);
}

TEST_F(Gyrate3Test, FirstTwoFramesHaveTheWorkedNumbers) {
  EXPECT_EQ(run_with_keys({{2, key("a")}, {3, key("a")}}), 0);
  ASSERT_GE(frames().size(), 2u);
  const Frame& f1 = frames()[0];
  EXPECT_EQ(f1.angle, 192);
  EXPECT_EQ(f1.origin_x, 7);
  EXPECT_EQ(f1.origin_y, -98);  // -298 before the wrap
  EXPECT_EQ(f1.top_length, 656);
  EXPECT_EQ(f1.side_length, 410);
  const Frame& f2 = frames()[1];
  EXPECT_EQ(f2.angle, 193);
  EXPECT_EQ(f2.origin_x, 21);
  EXPECT_EQ(f2.origin_y, -98);
  EXPECT_EQ(f2.top_length, 673);
  EXPECT_EQ(f2.side_length, 420);
  EXPECT_EQ(f2.top_right_x, 691);
  EXPECT_EQ(f2.top_right_y, -113);
  EXPECT_EQ(f2.bottom_left_x, 39);
  EXPECT_EQ(f2.bottom_left_y, 321);
  EXPECT_EQ(f2.steps, (gyrate3::Steps{137216, -3072, 5898, 137297}));
}

TEST_F(Gyrate3Test, GeometryFloorsTheProductsAtAngleOne) {
  gyrate3::build_tables(state());
  auto& s = state();
  s.angle = 1;
  s.origin_x = s.origin_y = 0;
  s.top_length = 640;
  s.side_length = 400;
  const gyrate3::Steps steps = gyrate3::frame_geometry(state());
  EXPECT_EQ(s.top_right_x, -18);  // -4480 shifted right by 8, not -17
  EXPECT_EQ(s.top_right_y, -637);
  EXPECT_EQ(s.bottom_left_x, 398);
  EXPECT_EQ(s.bottom_left_y, -9);
  EXPECT_EQ(steps, (gyrate3::Steps{-3686, -130457, 130416, -2949}));
}

TEST_F(Gyrate3Test, KeyEndingPhaseOneIsConsumedAndPhaseTwoTurnsBack) {
  EXPECT_EQ(run_with_keys({{1, key("a")}, {4, key("b")}}), 0);
  ASSERT_EQ(frames().size(), 4u);
  // One frame of phase 1, then phase 2 turning the other way from there.
  EXPECT_EQ(frames()[0].angle, 192);
  EXPECT_EQ(frames()[1].angle, 191);
  EXPECT_EQ(frames()[3].angle, 189);
  EXPECT_EQ(m().keyboard_buffer_size(), 0u);
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
}

TEST_F(Gyrate3Test, ExtendedKeyEndsPhaseTwoAfterOneFrame) {
  EXPECT_EQ(run_with_keys({{1, key("up")}}), 0);
  EXPECT_EQ(frames().size(), 2u);
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
}

TEST_F(Gyrate3Test, BreakKeyAtReadKeyEndsWith255) {
  EXPECT_EQ(run_with_keys({{3, pc::break_event(true)}}), 255);
  EXPECT_EQ(frames().size(), 3u);
  EXPECT_EQ(console_text(), "^C\n");
}

TEST_F(Gyrate3Test, UsageAndAllocationErrorLines) {
  EXPECT_EQ(gyrate3::run(m(), {}), 0);
  EXPECT_EQ(console_text(), "GYRATE ImageName.PCX\n");
  EXPECT_EQ(gyrate3::run(m(), {(scratch() / "missing.pcx").string()}), 1);
  EXPECT_EQ(console_text(), "GYRATE ImageName.PCX\nAllocation error.\n");
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
}

// A picture whose byte says where it is: column low bits and row low bits.
std::vector<std::uint8_t> numbered_picture() {
  std::vector<std::uint8_t> p(64000);
  for (int i = 0; i < 64000; ++i) p[i] = static_cast<std::uint8_t>((i % 320) * 7 + (i / 320) * 13);
  return p;
}

TEST(Gyrate3Walk, UnitStepsCopyThePictureTiledFromAnyStart) {
  const auto picture = numbered_picture();
  std::vector<std::uint8_t> screen(64000);
  struct Start {
    std::int32_t x, y;
  };
  // Inside, near the far corner, and outside on the left and above (a start
  // outside is wrapped into the picture like every later coordinate).
  for (Start s : {Start{0, 0}, Start{300, 190}, Start{-178, -98}, Start{-1, -198}}) {
    gyrate3::walk_frame(picture.data(), screen.data(), s.x * 65536, s.y * 65536, 65536, 0, 0,
                        65536);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const int px = ((s.x + x) % 320 + 320) % 320, py = ((s.y + y) % 200 + 200) % 200;
        ASSERT_EQ(screen[y * 320 + x], picture[py * 320 + px])
            << "start (" << s.x << ", " << s.y << ") pixel (" << x << ", " << y << ")";
      }
  }
}

TEST(Gyrate3Walk, PixelValueLandsInTheLowBitsOfU) {
  // A step just under one pixel: whether the next pixel moves on a column
  // depends on the value just read (0x40 or more carries into the column).
  std::vector<std::uint8_t> picture(64000, 0);
  std::vector<std::uint8_t> screen(64000);
  picture[0] = 0x50;
  picture[1] = 0x11;
  gyrate3::walk_frame(picture.data(), screen.data(), 0, 0, 0xFFC0, 0, 0, 0);
  EXPECT_EQ(screen[0], 0x50);
  EXPECT_EQ(screen[1], 0x11);  // 0x50 + FFC0h reaches column 1
  EXPECT_EQ(screen[2], 0x11);  // 1:0011h + FFC0h stays in column 1
  picture[0] = 0x10;
  gyrate3::walk_frame(picture.data(), screen.data(), 0, 0, 0xFFC0, 0, 0, 0);
  EXPECT_EQ(screen[1], 0x10);  // 0x10 + FFC0h stays in column 0
}

}  // namespace
