#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cstdlib>

#include "programs/ripples/ripples.h"
#include "run_recorder.h"
#include "support/memblock.h"
#include "support/pcx.h"
#include "test_support.h"
#include "tools/samples/samples_lib.h"

using namespace ripples;
using testing_support::key_down;
using testing_support::key_up;
using testing_support::RunRecorder;

namespace {

// A 320x200 picture in which every pixel holds its own row number, so that a
// screen pixel tells which picture row it was taken from.
std::vector<std::uint8_t> row_number_pixels() {
  std::vector<std::uint8_t> pixels(64000);
  for (int y = 0; y < 200; ++y) std::fill_n(pixels.begin() + y * 320, 320, static_cast<std::uint8_t>(y));
  return pixels;
}

class RipplesTest : public testing_support::ProgramTest<State> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
  }

  // The blocks prepare_ripples would take, with the row-number picture.
  void give_blocks() {
    State& s = state();
    s.screen_buffer = support::alloc_segment(run(), 64000);
    s.distance_table = support::alloc_segment(run(), kDistanceTableBytes);
    s.picture = support::alloc_block(run(), 64000);
    auto pixels = row_number_pixels();
    std::copy(pixels.begin(), pixels.end(), support::block_bytes(run(), s.picture, 64000));
  }
  std::uint8_t screen(int x, int y) {
    return support::segment_bytes(run(), state().screen_buffer, 64000)[y * 320 + x];
  }

  std::string picture_file() {
    return write_file("rows.pcx", indexed_images::encode_pcx({320, 200, row_number_pixels(), testing_support::grey_palette()}))
        .string();
  }
};

TEST_F(RipplesTest, DistancesOfTheCentreAndTheCorners) {
  give_blocks();
  build_distance_table(state());
  struct Case {
    int x, y;
    std::uint16_t distance;
  };
  // |x - 160| reaches 160 on the left but only 159 on the right; |y - 100|
  // reaches 100 at the top and 99 at the bottom.
  for (Case c : {Case{160, 100, 0}, Case{0, 0, 188}, Case{0, 199, 188}, Case{319, 0, 187},
                 Case{319, 199, 187}}) {
    EXPECT_EQ(distance_entry(state(), std::abs(c.y - 100), std::abs(c.x - 160)), c.distance)
        << c.x << "," << c.y;
  }
  // A word of the block, low byte first: entry (oy 3, ox 4) is 5.
  const std::uint8_t* table =
      support::segment_bytes(run(), state().distance_table, kDistanceTableBytes);
  EXPECT_EQ(table[2 * (3 * 161 + 4)], 5);
  EXPECT_EQ(table[2 * (3 * 161 + 4) + 1], 0);
  EXPECT_EQ(distance_entry(state(), 100, 160), 188);  // the last word of the block
}

TEST_F(RipplesTest, EachPixelTakesItsDistancesShiftAndTheRowsWrap) {
  give_blocks();
  build_distance_table(state());
  State& s = state();
  s.wave_table.fill(0);
  s.wave_table[0] = 5;     // the centre
  s.wave_table[188] = -3;  // the left corners
  s.wave_table[187] = 2;   // the right corners
  draw_ripples(state());
  EXPECT_EQ(screen(160, 100), 105);
  EXPECT_EQ(screen(0, 0), 197);  // row 0 shifted up by 3
  EXPECT_EQ(screen(0, 199), 196);
  EXPECT_EQ(screen(319, 199), 1);  // row 199 shifted down by 2
  EXPECT_EQ(screen(319, 0), 2);
  EXPECT_EQ(screen(160, 50), 50);  // distance 50, no shift
}

TEST_F(RipplesTest, AnEvenShiftMovesTheWholePictureWithWrap) {
  give_blocks();
  build_distance_table(state());
  for (int shift : {-9, -1, 1, 9}) {
    state().wave_table.fill(static_cast<std::int16_t>(shift));
    draw_ripples(state());
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) wrong += screen(x, y) != (y + shift + 200) % 200;
    EXPECT_EQ(wrong, 0) << "shift " << shift;
  }
}

TEST_F(RipplesTest, SineTableHas255StepsToTheTurn) {
  build_sine_table(state());
  const auto& t = state().sine_table;
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 6);
  EXPECT_EQ(t[64], 255);
  EXPECT_EQ(t[191], -255);
  EXPECT_EQ(t[255], 0);  // sin of a whole turn
  EXPECT_EQ(*std::min_element(t.begin(), t.end()), -255);
  EXPECT_EQ(*std::max_element(t.begin(), t.end()), 255);
}

TEST_F(RipplesTest, FirstWaveUsesPhaseOneAndDividesTowardZero) {
  build_sine_table(state());
  build_wave_table(state());
  const State& s = state();
  EXPECT_EQ(s.wave_phase, 1);
  EXPECT_EQ(s.wave_table[0], -3);   // sine entry 241: 10 x -86 / 256
  EXPECT_EQ(s.wave_table[82], -9);  // sine entry 191: -2550 / 256 is -9, not -10
  EXPECT_EQ(*std::min_element(s.wave_table.begin(), s.wave_table.end()), -9);
  EXPECT_EQ(*std::max_element(s.wave_table.begin(), s.wave_table.end()), 9);
}

// Entry i at frame n is entry i + 1 at frame n + 1: the rings move outward by
// one pixel a frame, across the phase's wrap from 65535 to 0 as well.
TEST_F(RipplesTest, WaveMovesOutwardOnePixelPerFrame) {
  build_sine_table(state());
  for (std::uint16_t start : {std::uint16_t{0}, std::uint16_t{1000}, std::uint16_t{65533},
                              std::uint16_t{65534}}) {
    state().wave_phase = start;
    build_wave_table(state());
    auto before = state().wave_table;
    build_wave_table(state());
    EXPECT_EQ(state().wave_phase, static_cast<std::uint16_t>(start + 2));
    for (int i = 0; i + 1 < kWaveEntries; ++i)
      ASSERT_EQ(state().wave_table[i + 1], before[i]) << "start " << start << ", entry " << i;
  }
}

TEST_F(RipplesTest, NoArgumentWritesOnlyTheUsageLine) {
  RunRecorder run(m(), [this] { return console_text(); });
  EXPECT_EQ(ripples::run(m(), {}), 0);
  EXPECT_EQ(console_text(), "RIPPLES FileName.PCX\n");
  EXPECT_TRUE(run.mode_sets.empty());
  EXPECT_EQ(m().dos_memory().calls(), 0u);
}

// Every cause gets the same line, after the screen has gone to text mode,
// and whatever was obtained is freed.
struct FailureCase {
  const char* what;
  std::uint16_t paragraphs;  // conventional memory left for the program
  bool file_exists;
};
constexpr std::uint16_t kScreenParagraphs = 4000, kTableParagraphs = 2033,
                        kPictureParagraphs = 4000;

class RipplesFailureTest : public RipplesTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(RipplesFailureTest, SaysNotEnoughMemoryAfterTextMode) {
  const FailureCase& c = GetParam();
  std::string name = c.file_exists ? picture_file() : (scratch() / "missing.pcx").string();
  m().dos_memory().set_arena(0x1000, static_cast<std::uint16_t>(0x1000 + c.paragraphs));
  RunRecorder run(m(), [this] { return console_text(); });
  EXPECT_EQ(ripples::run(m(), {name}), 1);
  EXPECT_EQ(console_text(), "Not enough memory\n");
  ASSERT_EQ(run.mode_sets.size(), 1u);
  EXPECT_EQ(run.mode_sets[0].mode, pc::kTextMode);
  EXPECT_EQ(run.mode_sets[0].console_before, "");
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RipplesFailureTest,
    testing::Values(FailureCase{"missing_file", 0x9000, false},
                    FailureCase{"no_memory_at_all", 0, true},
                    FailureCase{"room_for_the_screen_buffer_only", kScreenParagraphs, true},
                    FailureCase{"no_room_for_the_picture", kScreenParagraphs + kTableParagraphs, true},
                    FailureCase{"one_paragraph_short",
                                kScreenParagraphs + kTableParagraphs + kPictureParagraphs - 1, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.what); });

TEST_F(RipplesTest, ExactlyEnoughMemoryRuns) {
  std::string name = picture_file();
  m().dos_memory().set_arena(0x1000, 0x1000 + kScreenParagraphs + kTableParagraphs + kPictureParagraphs);
  script().after_wait(1, key_down("esc"));
  testing_support::WatchedState<State> running;
  std::optional<State> seen;
  when_wait_begins([&](std::int64_t) { seen.emplace(running.get()); });
  EXPECT_EQ(ripples::run(m(), {name}, running.watch()), 0);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(console_text(), "");
  EXPECT_EQ(m().retrace_waits(), 1);
  // Taken in order: the screen buffer, the distance table, then the picture.
  EXPECT_EQ(seen->screen_buffer, 0x1000);
  EXPECT_EQ(seen->distance_table, 0x1000 + kScreenParagraphs);
  EXPECT_EQ(seen->picture.segment, 0x1000 + kScreenParagraphs + kTableParagraphs);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

TEST_F(RipplesTest, FirstFrameShowsPhaseOne) {
  std::string name = picture_file();
  script().after_wait(1, key_down("esc"));
  RunRecorder run(m(), [this] { return console_text(); });
  EXPECT_EQ(ripples::run(m(), {name}), 0);
  ASSERT_EQ(run.mode_sets.size(), 2u);
  EXPECT_EQ(run.mode_sets[0].mode, pc::kGraphicsMode);
  EXPECT_EQ(m().dac()[3 * 200], 200 >> 2);  // the picture's palette, in 6 bits
  EXPECT_EQ(run.pixel(160, 100), 97);       // wave_table[0] is -3 at phase 1
  EXPECT_EQ(run.pixel(0, 0), 198);          // distance 188: -2
  EXPECT_EQ(run.pixel(319, 199), 194);      // distance 187: -5
}

// Only Esc's make code, the last byte in the keyboard port when a frame ends,
// stops the loop: not another key, nor Esc already released. The keys stay
// in the BIOS buffer.
TEST_F(RipplesTest, OnlyEscEnds) {
  std::string name = picture_file();
  script().after_wait(1, key_down("a"));
  script().after_wait(2, key_down("esc"));
  script().after_wait(2, key_up("esc"));
  script().after_wait(3, key_down("space"));
  script().after_wait(5, key_down("esc"));
  RunRecorder run(m(), [this] { return console_text(); });
  std::uint16_t last_phase = 0;
  testing_support::WatchedState<State> running;
  when_wait_begins([&](std::int64_t) { last_phase = running.get().wave_phase; });
  EXPECT_EQ(ripples::run(m(), {name}, running.watch()), 0);
  EXPECT_EQ(m().retrace_waits(), 5);
  EXPECT_EQ(last_phase, 5);
  EXPECT_EQ(m().keyboard_buffer_size(), 4u);
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
  EXPECT_EQ(console_text(), "");
}

}  // namespace
