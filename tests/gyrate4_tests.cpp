/*
 * Checks a program that turns and zooms a 256x256 texture with 8.8 fixed-point coordinates, whose
 * 16-bit wrap makes the texture repeat. Some tests call the stages directly: a phase's set-up
 * fills origin and lengths in State, frame_geometry derives the corners and returns the steps, and
 * a walk turns a start and steps into 64000 pixels. Walk tests hold the fast forms to
 * walk_frame_reference byte for byte. Others run the whole program on scripted keys, record angle
 * and pixels as each retrace wait begins, and check what the run leaves behind in the machine.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/pc_keys.h"
#include "programs/gyrate4/gyrate4.h"
#include "programs/gyrate4/tga.h"
#include "programs/gyrate4/walk.h"
#include "recording/image_files.h"
#include "support/program.h"
#include "test_support.h"

namespace {

using gyrate4::Steps;

// The lookup result is dereferenced unchecked, so the name must be one that find_pc_key knows.
pc::InputEvent key(const char* name) { return pc::press_event(*pc::find_pc_key(name)); }

// Texel (x, y) of the test texture: scattered values, so that a pixel that
// fetches the wrong texel shows it.
std::uint8_t texel(int x, int y) { return static_cast<std::uint8_t>((x * 31) ^ (y * 113) ^ (x * y)); }

// The vector is exactly 65536 bytes long, with no padding, so that a sanitizer can see a read one
// byte past the last texel.
std::vector<std::uint8_t> test_texture() {
  std::vector<std::uint8_t> t(65536);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) t[y * 256 + x] = texel(x, y);
  return t;
}

// The test texture as a 256 x 256 TGA of the fixed layout, grey colour map.
std::vector<std::uint8_t> test_tga() {
  // The 18-byte header is followed by 768 colour map bytes and then 65536 pixel bytes. Sizes are
  // little-endian words, so a 1 in the high byte alone means 256.
  std::vector<std::uint8_t> f(18, 0);
  f[1] = 1;
  f[2] = 1;
  f[6] = 1;  // 256 entries
  f[7] = 24;
  f[13] = 1;  // width 256
  f[15] = 1;  // height 256
  f[16] = 8;
  f[17] = 32;
  // Three equal bytes per entry make colour i the grey of level i.
  for (int i = 0; i < 256; ++i) f.insert(f.end(), 3, static_cast<std::uint8_t>(i));
  const auto t = test_texture();
  f.insert(f.end(), t.begin(), t.end());
  return f;
}

class Gyrate4Test : public testing_support::ProgramTest<gyrate4::State> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    gyrate4::build_tables(state());
  }
  std::string picture() { return write_file("tex.tga", test_tga()).string(); }
  // Runs gyrate4 headless with keys after the given retrace waits. Each
  // frame's angle and pixels are recorded when its wait begins.
  int run_with_keys(const std::vector<std::pair<int, pc::InputEvent>>& keys) {
    // Keys and the recording hook have to be in place before run is called, since it returns only
    // when the program has ended.
    for (const auto& [wait, event] : keys) script().after_wait(wait, event);
    when_wait_begins([this](std::int64_t) {
      const auto& s = running_.get();
      angles_.push_back(s.angle.load());
      const std::uint8_t* p = support::segment_bytes(run(), s.screen_buffer, support::kScreenBytes);
      // The pixels are copied because the program draws its next frame into the same buffer.
      frames_.emplace_back(p, p + support::kScreenBytes);
    });
    return gyrate4::run(m(), {picture()}, running_.watch());
  }
  // Follows the state of the program started by run. It is separate from state(), which the tests
  // of single stages fill by hand.
  testing_support::WatchedState<gyrate4::State> running_;
  std::vector<int> angles_;
  std::vector<std::vector<std::uint8_t>> frames_;
};

TEST_F(Gyrate4Test, TablesHoldTheTellingEntries) {
  const auto& s = state();
  EXPECT_EQ(s.sin_table[1], 6);
  EXPECT_EQ(s.cos_table[1], 255);
  EXPECT_EQ(s.sin_table[64], 255);
  EXPECT_EQ(s.cos_table[64], -1);
  EXPECT_EQ(s.cos_table[65], -7);
  // Entries 191 and 64 add up to 255, a full turn, so they mirror each other: same cosine,
  // opposite sine.
  EXPECT_EQ(s.sin_table[191], -255);
  EXPECT_EQ(s.cos_table[191], -1);
}

TEST_F(Gyrate4Test, PhaseOneAtAngleOneHasTheWorkedNumbers) {
  auto& s = state();
  gyrate4::set_up_phase1_frame(state(), 1, 0.0);
  EXPECT_EQ(s.zoom, 2.0);
  EXPECT_EQ(s.origin_x, 697);
  EXPECT_EQ(s.origin_y, 11);
  EXPECT_EQ(s.top_length, 512);
  EXPECT_EQ(s.side_length, 512);
  // The left edge runs 512 * 255 / 256 = 510 across and 512 * 6 / 256 = 12 up, from (697, 11) to
  // (1207, -1). Steps are in 1/256 texel: 510 * 256 / 200 = 652.8 is cut to 652, and -14 * 256 /
  // 320 = -11.2 to -11.
  const Steps steps = gyrate4::frame_geometry(state(), 1);
  EXPECT_EQ(s.bottom_left_x, 1207);
  EXPECT_EQ(s.bottom_left_y, -1);
  EXPECT_EQ(s.top_right_x, 683);
  EXPECT_EQ(s.top_right_y, -499);
  EXPECT_EQ(steps, (Steps{-11, -408, 652, -15}));

  // The walk starts at B900h, 0B00h: texel (185, 11), then (184, 9).
  const auto texture = test_texture();
  std::vector<std::uint8_t> screen(64000);
  // Only the low byte of the origin counts: 697 - 512 = 185 = B9h. One pixel on, B900h - 11 =
  // B8F5h is column 184 and 0B00h - 408 = 0968h is row 9.
  gyrate4::walk_frame(texture.data(), screen.data(), 0xB900, 0x0B00, steps);
  EXPECT_EQ(screen[0], texel(185, 11));
  EXPECT_EQ(screen[1], texel(184, 9));
}

TEST_F(Gyrate4Test, PhaseTwoAtAngleOneFloorsTheProducts) {
  auto& s = state();
  gyrate4::set_up_phase2_frame(state(), 1, 0.0);
  EXPECT_EQ(s.origin_x, 318);
  EXPECT_EQ(s.origin_y, 4);
  EXPECT_EQ(s.top_base, 404);
  EXPECT_EQ(s.side_base, 599);
  EXPECT_EQ(s.top_length, 808);
  EXPECT_EQ(s.side_length, 1198);
  const Steps steps = gyrate4::frame_geometry(state(), 1);
  EXPECT_EQ(s.bottom_left_x, 1511);
  EXPECT_EQ(s.bottom_left_y, -24);
  EXPECT_EQ(s.top_right_x, 295);  // 808 x -7 / 256 floors to -23, not -22
  EXPECT_EQ(s.top_right_y, -800);
  // The corner products are floored but the step divisions are cut toward zero: -23 * 256 / 320 =
  // -18.4 becomes -18, not -19.
  EXPECT_EQ(steps, (Steps{-18, -643, 1527, -35}));
}

TEST_F(Gyrate4Test, AngleOneNinetyOneStandsUpright) {
  auto& s = state();
  gyrate4::set_up_phase1_frame(state(), 191, 0.0);
  // With the origin at zero the corners are the bare edge vectors.
  s.origin_x = s.origin_y = 0;
  gyrate4::frame_geometry(state(), 191);
  // Angle 191 plus the quarter of 64 is table entry 255, a full turn. Its cosine may come out as
  // 256 or, a hair lower, be cut to 255, which gives 512 or 510.
  EXPECT_TRUE(s.top_right_x == 510 || s.top_right_x == 512) << s.top_right_x;
  EXPECT_EQ(s.top_right_y, 0);
  EXPECT_EQ(s.bottom_left_x, -2);
  EXPECT_EQ(s.bottom_left_y, 510);
}

TEST_F(Gyrate4Test, NegativeOriginStartsAtItsLowByte) {
  auto& s = state();
  std::uint8_t* tex =
      support::block_bytes(run(), s.texture = support::alloc_block(run(), 65536), 65536);
  const auto t = test_texture();
  std::copy(t.begin(), t.end(), tex);
  s.screen_buffer = support::alloc_segment(run(), 64016);
  s.origin_x = -2;
  s.origin_y = -1;
  s.top_length = s.side_length = 512;
  // No geometry call comes first: draw_frame gets the angle and works from the origin and lengths
  // set above. The first pixel depends on the start alone, and -2 and -1 have the low bytes 254
  // and 255.
  gyrate4::draw_frame(state(), 191);
  EXPECT_EQ(support::segment_bytes(run(), s.screen_buffer, 64000)[0], texel(254, 255));
}

// The 8.8 walk in every form the processor can run, against the stated one.
std::vector<void (*)(const std::uint8_t*, std::uint8_t*, std::uint16_t, std::uint16_t, Steps)>
fast_forms() {
  std::vector<void (*)(const std::uint8_t*, std::uint8_t*, std::uint16_t, std::uint16_t, Steps)>
      forms{gyrate4::walk_frame, gyrate4::walk_frame_portable};
  // The AVX2 form joins only where the processor has those instructions; elsewhere calling it
  // would stop the test with an illegal instruction.
  if (gyrate4::avx2_available()) forms.push_back(gyrate4::walk_frame_avx2);
  return forms;
}

TEST(Gyrate4Walk, CoordinatesWrapModulo65536WithNoTest) {
  const auto texture = test_texture();
  std::vector<std::uint8_t> screen(64000);
  for (auto form : fast_forms()) {
    // FFF0h + 0020h = 0010h: column 255, then column 0 of the next copy.
    form(texture.data(), screen.data(), 0xFFF0, 0x0300, Steps{0x20, 0, 0, 0x100});
    EXPECT_EQ(screen[0], texel(255, 3));
    EXPECT_EQ(screen[1], texel(0, 3));
    EXPECT_EQ(screen[320], texel(255, 4));
  }
}

// Rows along the texture's last row, through its last texels and on to its
// first: nothing is read past the texture's end (the sanitizer build sees
// any such read), and every texel is the stated one.
TEST(Gyrate4Walk, RowsAlongTheLastTexelsStayInsideTheTexture) {
  // The start, F000h and FF00h, is texel 65520 of 65536. At one texel a pixel, the sixteenth pixel
  // reads the very last byte, where a form that loads several bytes for one texel would run over
  // the end.
  const auto texture = test_texture();
  std::vector<std::uint8_t> expected(64000), actual(64000);
  for (const Steps steps :
       {Steps{0x100, 0, 0, 0}, Steps{0x1A0, 0, 0x10, 0}, Steps{-0x100, 0, 0, 0}}) {
    gyrate4::walk_frame_reference(texture.data(), expected.data(), 0xF000, 0xFF00, steps);
    for (auto form : fast_forms()) {
      form(texture.data(), actual.data(), 0xF000, 0xFF00, steps);
      ASSERT_EQ(actual, expected) << "du_pixel " << steps.du_pixel;
    }
  }
}

TEST(Gyrate4Walk, EveryFormDrawsTheSameFrames) {
  const auto texture = test_texture();
  std::vector<std::uint8_t> expected(64000), actual(64000);
  // The fixed seed repeats the same 200 cases on each run. The braces around the steps also fix
  // the order of the draws from left to right, which function arguments would not.
  std::mt19937 random(4);
  auto any16 = [&] { return static_cast<std::uint16_t>(random()); };
  for (int i = 0; i < 200; ++i) {
    const Steps steps{static_cast<std::int16_t>(any16()), static_cast<std::int16_t>(any16()),
                      static_cast<std::int16_t>(any16()), static_cast<std::int16_t>(any16())};
    const std::uint16_t u = any16(), v = any16();
    gyrate4::walk_frame_reference(texture.data(), expected.data(), u, v, steps);
    for (auto form : fast_forms()) {
      form(texture.data(), actual.data(), u, v, steps);
      ASSERT_EQ(actual, expected) << "steps " << steps.du_pixel << " " << steps.dv_pixel << " "
                                  << steps.du_row << " " << steps.dv_row;
    }
  }
}

// The frames the program draws: every angle of both phases, at the zoom's
// extremes (wave at a quarter and three quarters of a swing) and between.
TEST_F(Gyrate4Test, EveryFormDrawsEveryAngleOfBothPhases) {
  const auto texture = test_texture();
  std::vector<std::uint8_t> expected(64000), actual(64000);
  const auto& s = state();
  for (const double wave : {0.0, 1.5707963, 3.0, 4.712389}) {
    for (int phase = 1; phase <= 2; ++phase) {
      // The counter is an int because a byte would wrap from 255 to 0 and never end the loop.
      for (int angle = 0; angle < 256; ++angle) {
        const auto a = static_cast<std::uint8_t>(angle);
        if (phase == 1)
          gyrate4::set_up_phase1_frame(state(), a, wave);
        else
          gyrate4::set_up_phase2_frame(state(), a, wave);
        const Steps steps = gyrate4::frame_geometry(state(), a);
        // Same start as the program's own: the low byte of the origin becomes the whole texel and
        // the fraction is zero. An origin of -2 gives FE00h.
        const auto u = static_cast<std::uint16_t>((s.origin_x & 255) * 256);
        const auto v = static_cast<std::uint16_t>((s.origin_y & 255) * 256);
        gyrate4::walk_frame_reference(texture.data(), expected.data(), u, v, steps);
        for (auto form : fast_forms()) {
          form(texture.data(), actual.data(), u, v, steps);
          ASSERT_EQ(actual, expected)
              << "phase " << phase << " angle " << angle << " wave " << wave;
        }
      }
    }
  }
}

TEST_F(Gyrate4Test, HeadlessTicksTurnTheAngleOnTheVirtualClock) {
  // The first key arrives only after wait 80, so phase 1, where the angle counts up, lasts for all
  // the frames compared. The second key ends phase 2.
  EXPECT_EQ(run_with_keys({{80, key("a")}, {81, key("a")}}), 0);
  ASSERT_GE(angles_.size(), 80u);
  // Ticks come every 16571 / 1193182 s from the first frame's start; frame n
  // starts at refresh n - 1 and has seen every tick due by then.
  for (std::int64_t n = 1; n <= 80; ++n) {
    // Dividing last keeps the product exact and drops a tick that is not yet due. Frame 1 has seen
    // none and shows 191; the angle passes from 255 to 0 at the 65th tick.
    const std::int64_t ticks = (n - 1) * pc::kDotsPerRefresh * pc::kTimerInputHz /
                               (std::int64_t{16571} * pc::kDotClockHz);
    ASSERT_EQ(angles_[n - 1], (191 + ticks) % 256) << "frame " << n;
  }
}

TEST_F(Gyrate4Test, VectorAndTimerComeBackOnEveryWayOut) {
  struct Way {
    const char* name;
    std::vector<std::pair<int, pc::InputEvent>> keys;
    int exit_code;
    std::size_t frames;
  };
  // The number beside an event is the retrace wait after which it arrives. The first key ends
  // phase 1 and the second ends phase 2, so waits 2 and 4 make four frames.
  const std::vector<Way> ways{
      {"two keys", {{2, key("a")}, {4, key("b")}}, 0, 4},
      {"extended key", {{3, key("up")}}, 0, 4},  // phase 2 draws one frame
      {"break key", {{3, pc::break_event(false)}}, 255, 3},
      {"stop request", {{5, pc::InputEvent::stop_request(0)}}, 0, 6},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    power_on();
    m().set_console(nullptr);
    // The recordings pile up in the fixture, so without clearing them the frame counts would
    // include the earlier ways.
    angles_.clear();
    frames_.clear();
    int old_ticks = 0;
    // A lambda without captures converts to a plain function pointer, so the counter has to reach
    // it through the void pointer.
    const pc::TickHandler previous{[](void* n) { ++*static_cast<int*>(n); }, &old_ticks};
    m().set_tick_vector(previous);
    EXPECT_EQ(run_with_keys(way.keys), way.exit_code);
    EXPECT_EQ(frames_.size(), way.frames);
    EXPECT_EQ(m().tick_vector(), previous);
    // A run leaves the divisor at 65535. An untouched timer reads 65536, as the test of the early
    // exits expects, so the two cases can be told apart.
    EXPECT_EQ(m().timer_divisor(), 65535u);
    EXPECT_GT(old_ticks, 0);  // the handler found at the start was called at each tick
    EXPECT_EQ(m().keyboard_buffer_size(), 0u);
  }
}

TEST_F(Gyrate4Test, VectorAndTimerComeBackAfterAnException) {
  // run passes ticks on to the handler it found, so this one throws in the middle of the run.
  // Vector and divisor must then be put back while the exception leaves run.
  const pc::TickHandler previous{[](void*) { throw std::runtime_error("tick"); }, nullptr};
  m().set_tick_vector(previous);
  EXPECT_THROW(gyrate4::run(m(), {picture()}), std::runtime_error);
  EXPECT_EQ(m().tick_vector(), previous);
  EXPECT_EQ(m().timer_divisor(), 65535u);
}

TEST_F(Gyrate4Test, UsageAndAllocationErrorLeaveTheTimerAlone) {
  EXPECT_EQ(gyrate4::run(m(), {}), 0);
  // A missing file, and a true-colour TGA that is no colour-mapped picture.
  const std::string true_colour = std::string(MODE13_TEST_DATA_DIR) + "/tga_data/im_truecolour.tga";
  for (const std::string& name : {(scratch() / "missing.tga").string(), true_colour})
    EXPECT_EQ(gyrate4::run(m(), {name}), 1) << name;
  // The console text adds up over the three calls: one usage line, then one error line for each
  // file that could not be used.
  EXPECT_EQ(console_text(), "GYRATE4 ImageName.TGA\nAllocation error.\nAllocation error.\n");
  EXPECT_EQ(m().timer_divisor(), 65536u);
  EXPECT_EQ(m().tick_vector(), pc::TickHandler{});
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
  EXPECT_EQ(m().retrace_waits(), 0);
  // Whatever was allocated before a load failed has been freed again.
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

TEST_F(Gyrate4Test, HeadlessRunsDrawTheSameFramesTwice) {
  EXPECT_EQ(run_with_keys({{30, key("a")}, {60, key("a")}}), 0);
  const auto first = frames_;
  ASSERT_EQ(first.size(), 60u);
  power_on();
  m().set_console(nullptr);
  frames_.clear();
  angles_.clear();
  EXPECT_EQ(run_with_keys({{30, key("a")}, {60, key("a")}}), 0);
  ASSERT_EQ(frames_.size(), first.size());
  for (std::size_t n = 0; n < first.size(); ++n) {
    // On the first frame that differs, the second run's picture is saved for viewing and the test
    // ends there.
    if (frames_[n] == first[n]) continue;
    std::vector<std::uint8_t> grey(768);
    // Division comes before the shift: each palette entry gets three equal bytes, its index cut to
    // 6 bits. Entry 200 becomes 50 and entry 255 becomes 63.
    for (int i = 0; i < 768; ++i) grey[i] = static_cast<std::uint8_t>(i / 3 >> 2);
    const auto path = scratch().parent_path() / ("gyrate4-frame" + std::to_string(n + 1) + "-ACTUAL.png");
    recording::write_png(path.string(), frames_[n].data(), grey.data());
    FAIL() << "frame " << n + 1 << " differs between runs; second run's frame in " << path;
  }
  // And the frames move: the first and the last differ.
  EXPECT_NE(first.front(), first.back());
}

}  // namespace
