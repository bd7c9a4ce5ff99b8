#include <gtest/gtest.h>

#include <optional>

#include <algorithm>

#include "programs/wobbler1/wobbler1.h"
#include "run_recorder.h"
#include "support/memblock.h"
#include "support/pcx.h"
#include "test_support.h"
#include "tools/samples/samples_lib.h"

using namespace wobbler1;
using testing_support::key_down;
using testing_support::key_up;
using testing_support::RunRecorder;

namespace {

// Never 0, and neighbouring columns (and rows) always differ, so a sample
// taken from the wrong place or a margin left unwritten shows.
std::uint8_t pattern(int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 3) % 250 + 1); }

std::vector<std::uint8_t> pattern_pixels() {
  std::vector<std::uint8_t> pixels(64000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = pattern(x, y);
  return pixels;
}

constexpr std::uint16_t kBufferParagraphs = 4000;  // 64000 bytes

class WobblerTest : public testing_support::ProgramTest<State> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
  }

  // The blocks prepare_wobbler would take, with the pattern picture, and a
  // guard block after them that nothing may touch.
  void give_blocks() {
    State& s = state();
    s.screen_buffer = support::alloc_segment(run(), 64000);
    s.squeeze_buffer = support::alloc_segment(run(), 64000);
    s.picture = support::alloc_block(run(), 64000);
    auto pixels = pattern_pixels();
    std::copy(pixels.begin(), pixels.end(), picture());
    guard = support::alloc_segment(run(), 64000);
    std::fill_n(support::segment_bytes(run(), guard, 64000), 64000, kGuard);
  }
  std::uint8_t* picture() { return support::block_bytes(run(), state().picture, 64000); }
  std::uint8_t* squeezed() { return support::segment_bytes(run(), state().squeeze_buffer, 64000); }
  std::uint8_t* screen() { return support::segment_bytes(run(), state().screen_buffer, 64000); }
  bool guard_untouched() {
    const std::uint8_t* g = support::segment_bytes(run(), guard, 64000);
    return std::all_of(g, g + 64000, [](std::uint8_t b) { return b == kGuard; });
  }

  // Sets the phase so that n + phase (after compute_margins advances it by 5)
  // is target at index 100, then computes the margins.
  void margins_with_index_100_at(int target) {
    state().wobble_phase = static_cast<std::uint16_t>(target - 100 - 5);
    compute_margins(state());
  }

  std::string picture_file() {
    return write_file("pattern.pcx", indexed_images::encode_pcx({320, 200, pattern_pixels(), testing_support::grey_palette()}))
        .string();
  }

  static constexpr std::uint8_t kGuard = 0xEE;
  support::Segment guard = 0;
};

TEST_F(WobblerTest, FirstMarginsUsePhaseFive) {
  compute_margins(state());
  const State& s = state();
  EXPECT_EQ(s.wobble_phase, 5);
  // Row and column 0 at a = 5 degrees; with phase 0 they would be 20, 20, 20, 40.
  EXPECT_EQ(s.left_margin[0], 22);
  EXPECT_EQ(s.right_margin[0], 25);
  EXPECT_EQ(s.top_margin[0], 22);
  EXPECT_EQ(s.bottom_margin[0], 35);
  // a = 165 degrees.
  EXPECT_EQ(s.left_margin[160], 25);
  EXPECT_EQ(s.right_margin[160], 28);
  EXPECT_EQ(s.top_margin[160], 28);
  EXPECT_EQ(s.bottom_margin[160], 29);
}

TEST_F(WobblerTest, PhaseAdvancesByFiveModulo65536) {
  state().wobble_phase = 65534;
  compute_margins(state());
  EXPECT_EQ(state().wobble_phase, 3);
}

TEST_F(WobblerTest, MarginsStayWithin0To40) {
  for (int frame = 0; frame < 72; ++frame) {  // 360 degrees of phase
    compute_margins(state());
    const State& s = state();
    for (const auto* table : {s.left_margin.data(), s.right_margin.data()})
      for (int i = 0; i < 200; ++i) ASSERT_TRUE(table[i] >= 0 && table[i] <= 40);
    for (const auto* table : {s.top_margin.data(), s.bottom_margin.data()})
      for (int j = 0; j < 320; ++j) ASSERT_TRUE(table[j] >= 0 && table[j] <= 40);
  }
}

// Degree counts are 16 bits: a k-fold angle wraps modulo 65536, 16 degrees
// short of whole turns, so its factor jumps between neighbouring rows or
// columns. Unwrapped angles would give 19, 24, 22 and 13 at the jump.
TEST_F(WobblerTest, MultipleAnglesJumpWhereTheyWrap) {
  enum Table { kLeft, kRight, kTop, kBottom };
  struct Case {
    int n_plus_phase;  // at index 100; index 99 is one less
    Table table;
    std::int16_t before, at;
  };
  for (Case c : {Case{8192, kTop, 19, 20},        // 8a wraps
                 Case{16384, kRight, 24, 20},     // 4a wraps
                 Case{32768, kLeft, 24, 20},      // 2a wraps
                 Case{65536, kBottom, 39, 40}}) { // a itself wraps to 0
    margins_with_index_100_at(c.n_plus_phase);
    const State& s = state();
    const std::int16_t* t = c.table == kLeft    ? s.left_margin.data()
                            : c.table == kRight ? s.right_margin.data()
                            : c.table == kTop   ? s.top_margin.data()
                                                : s.bottom_margin.data();
    EXPECT_EQ(t[99], c.before) << c.n_plus_phase;
    EXPECT_EQ(t[100], c.at) << c.n_plus_phase;
  }
  // Past 65535 every angle starts again from 0 degrees.
  margins_with_index_100_at(65536);
  EXPECT_EQ(state().left_margin[100], 20);
  EXPECT_EQ(state().right_margin[100], 20);
  EXPECT_EQ(state().top_margin[100], 20);
}

// The samples of one row or column: the picture places they come from.
struct SqueezeCase {
  const char* what;
  std::int16_t first_margin, second_margin;  // left and right, or top and bottom
  std::vector<int> first_places;             // the first samples' source columns or rows
  int last_place;
};

const std::vector<SqueezeCase> kRowCases = {
    {"margins 0: copied unchanged", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}, 319},
    {"margins 40: step 4/3", 40, 40, {0, 1, 3, 4, 5, 7, 8, 9, 11}, 319},
    {"W 256: step 1.25, halves away from zero", 32, 32, {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13}, 319},
    {"uneven margins: step 8/7", 10, 30, {0, 1, 2, 3, 5, 6, 7, 8}, 319},
};

TEST_F(WobblerTest, SqueezeRowSamplesBetweenBlankMargins) {
  give_blocks();
  const int y = 77;
  for (const SqueezeCase& c : kRowCases) {
    SCOPED_TRACE(c.what);
    state().left_margin[y] = c.first_margin;
    state().right_margin[y] = c.second_margin;
    std::fill_n(squeezed(), 64000, 0xFF);
    squeeze_row(state(), y);
    std::uint8_t* row = squeezed() + y * 320;
    const int width = 320 - c.first_margin - c.second_margin;
    for (int x = 0; x < c.first_margin; ++x) ASSERT_EQ(row[x], 0) << x;
    for (std::size_t k = 0; k < c.first_places.size(); ++k)
      EXPECT_EQ(row[c.first_margin + k], pattern(c.first_places[k], y)) << "sample " << k;
    EXPECT_EQ(row[c.first_margin + width - 1], pattern(c.last_place, y));
    for (int x = c.first_margin + width; x < 320; ++x) ASSERT_EQ(row[x], 0) << x;
    if (c.first_margin == 0 && c.second_margin == 0) {
      EXPECT_TRUE(std::equal(row, row + 320, picture() + y * 320));
    }
    // Only row y was written.
    EXPECT_TRUE(std::all_of(squeezed(), squeezed() + y * 320, [](auto b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(row + 320, squeezed() + 64000, [](auto b) { return b == 0xFF; }));
  }
}

const std::vector<SqueezeCase> kColumnCases = {
    {"margins 0: copied unchanged", 0, 0, {0, 1, 2, 3, 4, 5}, 199},
    {"margins 40: step 5/3", 40, 40, {0, 2, 3, 5, 7, 8, 10}, 198},
    {"H 160: step 1.25, halves away from zero", 20, 20, {0, 1, 3, 4, 5, 6, 8}, 199},
};

TEST_F(WobblerTest, SqueezeColumnSamplesBetweenBlankMargins) {
  give_blocks();
  const int x = 211;
  std::uint8_t* source = squeezed();
  for (int y = 0; y < 200; ++y)
    for (int i = 0; i < 320; ++i) source[y * 320 + i] = pattern(i, y);
  for (const SqueezeCase& c : kColumnCases) {
    SCOPED_TRACE(c.what);
    state().top_margin[x] = c.first_margin;
    state().bottom_margin[x] = c.second_margin;
    std::fill_n(screen(), 64000, 0xFF);
    squeeze_column(state(), x);
    auto at = [&](int y) { return screen()[y * 320 + x]; };
    const int height = 200 - c.first_margin - c.second_margin;
    for (int y = 0; y < c.first_margin; ++y) ASSERT_EQ(at(y), 0) << y;
    for (std::size_t k = 0; k < c.first_places.size(); ++k)
      EXPECT_EQ(at(c.first_margin + static_cast<int>(k)), pattern(x, c.first_places[k])) << "sample " << k;
    EXPECT_EQ(at(c.first_margin + height - 1), pattern(x, c.last_place));
    for (int y = c.first_margin + height; y < 200; ++y) ASSERT_EQ(at(y), 0) << y;
    int other_written = 0;
    for (int i = 0; i < 64000; ++i) other_written += i % 320 != x && screen()[i] != 0xFF;
    EXPECT_EQ(other_written, 0);
  }
}

// Each pass writes every byte of its buffer, so neither needs clearing, and
// nothing outside them.
TEST_F(WobblerTest, EveryByteOfBothBuffersIsWrittenEachFrame) {
  give_blocks();
  for (int start : {0, 8100, 16300, 32700, 65500}) {
    state().wobble_phase = static_cast<std::uint16_t>(start);
    std::fill_n(squeezed(), 64000, 0xFF);
    std::fill_n(screen(), 64000, 0xFF);
    compute_margins(state());
    for (int y = 0; y < 200; ++y) squeeze_row(state(), y);
    for (int x = 0; x < 320; ++x) squeeze_column(state(), x);
    EXPECT_EQ(std::count(squeezed(), squeezed() + 64000, 0xFF), 0) << start;
    EXPECT_EQ(std::count(screen(), screen() + 64000, 0xFF), 0) << start;
  }
  EXPECT_TRUE(guard_untouched());
  auto pixels = pattern_pixels();
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), picture()));
}

TEST_F(WobblerTest, NoArgumentWritesOnlyTheUsageLine) {
  RunRecorder run(m(), [this] { return console_text(); });
  EXPECT_EQ(wobbler1::run(m(), {}), 0);
  EXPECT_EQ(console_text(), "WOBBLER1 FileName.PCX\n");
  EXPECT_TRUE(run.mode_sets.empty());
  EXPECT_EQ(m().dos_memory().calls(), 0u);
}

struct FailureCase {
  const char* what;
  std::uint16_t paragraphs;  // conventional memory left for the program
  bool file_exists;
};

class WobblerFailureTest : public WobblerTest, public testing::WithParamInterface<FailureCase> {};

// Every cause gets the same line, after the screen has gone to text mode,
// and whatever was obtained is freed.
TEST_P(WobblerFailureTest, SaysNotEnoughMemoryAfterTextMode) {
  const FailureCase& c = GetParam();
  std::string name = c.file_exists ? picture_file() : (scratch() / "missing.pcx").string();
  m().dos_memory().set_arena(0x1000, static_cast<std::uint16_t>(0x1000 + c.paragraphs));
  RunRecorder run(m(), [this] { return console_text(); });
  EXPECT_EQ(wobbler1::run(m(), {name}), 1);
  EXPECT_EQ(console_text(), "Not enough memory\n");
  ASSERT_EQ(run.mode_sets.size(), 1u);
  EXPECT_EQ(run.mode_sets[0].mode, pc::kTextMode);
  EXPECT_EQ(run.mode_sets[0].console_before, "");
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WobblerFailureTest,
    testing::Values(FailureCase{"missing_file", 0x9000, false},
                    FailureCase{"no_memory_at_all", 0, true},
                    FailureCase{"room_for_one_buffer", kBufferParagraphs, true},
                    FailureCase{"no_room_for_the_picture", 2 * kBufferParagraphs, true},
                    FailureCase{"one_paragraph_short", 3 * kBufferParagraphs - 1, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.what); });

TEST_F(WobblerTest, ExactlyEnoughMemoryRunsWithTheBlocksInOrder) {
  std::string name = picture_file();
  m().dos_memory().set_arena(0x1000, 0x1000 + 3 * kBufferParagraphs);
  script().after_wait(1, key_down("esc"));
  testing_support::WatchedState<State> running;
  std::optional<State> seen;
  when_wait_begins([&](std::int64_t) { seen.emplace(running.get()); });
  EXPECT_EQ(wobbler1::run(m(), {name}, running.watch()), 0);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(console_text(), "");
  EXPECT_EQ(m().retrace_waits(), 1);
  EXPECT_EQ(seen->screen_buffer, 0x1000);
  EXPECT_EQ(seen->squeeze_buffer, 0x1000 + kBufferParagraphs);
  EXPECT_EQ(seen->picture.segment, 0x1000 + 2 * kBufferParagraphs);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

// The first frame shown already uses phase 5: column 160 has 28 blank rows
// on top and 29 at the bottom (24 and 37 at phase 0), picture between.
TEST_F(WobblerTest, FirstFrameShowsPhaseFive) {
  std::string name = picture_file();
  script().after_wait(1, key_down("esc"));
  RunRecorder run(m(), [this] { return console_text(); });
  EXPECT_EQ(wobbler1::run(m(), {name}), 0);
  ASSERT_EQ(run.mode_sets.size(), 2u);
  EXPECT_EQ(run.mode_sets[0].mode, pc::kGraphicsMode);
  EXPECT_EQ(m().dac()[3 * 200], 200 >> 2);  // the picture's palette, in 6 bits
  for (int y = 0; y < 200; ++y) {
    bool blank = y < 28 || y >= 200 - 29;
    EXPECT_EQ(run.pixel(160, y) == 0, blank) << y;
  }
}

// Only Esc's make code, the last byte in the keyboard port when a frame ends,
// stops the loop: not another key, nor Esc already released. The keys stay
// in the BIOS buffer.
TEST_F(WobblerTest, OnlyEscEnds) {
  std::string name = picture_file();
  script().after_wait(1, key_down("a"));
  script().after_wait(2, key_down("esc"));
  script().after_wait(2, key_up("esc"));
  script().after_wait(3, key_down("space"));
  script().after_wait(4, key_down("esc"));
  std::uint16_t last_phase = 0;
  testing_support::WatchedState<State> running;
  when_wait_begins([&](std::int64_t) { last_phase = running.get().wobble_phase; });
  EXPECT_EQ(wobbler1::run(m(), {name}, running.watch()), 0);
  EXPECT_EQ(m().retrace_waits(), 4);
  EXPECT_EQ(last_phase, 20);
  EXPECT_EQ(m().keyboard_buffer_size(), 4u);
  EXPECT_EQ(m().video_mode(), pc::kTextMode);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
  EXPECT_EQ(console_text(), "");
}

}  // namespace
