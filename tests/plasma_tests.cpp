#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "machine/machine.h"
#include "programs/plasma/plasma.h"
#include "test_support.h"

namespace {

constexpr std::size_t kRecords = plasma::kMapBytes;
constexpr std::size_t kColours = plasma::kMapBytes + plasma::kWindowBytes;
constexpr std::uint32_t kMapParagraphs = 9600, kWindowParagraphs = 2500, kColourParagraphs = 1920;

// A plasma.dat built byte by byte: map bytes below 128 by default, and
// colour entry k telling k apart from every other entry.
struct DataFile {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(plasma::kFileBytes);
  DataFile() {
    for (int y = 0; y < plasma::kMapRows; ++y)
      for (int x = 0; x < plasma::kMapStride; ++x) map(x, y) = (x * 7 + y * 3) % 128;
    for (int k = 0; k < plasma::kColourEntries; ++k) {
      auto [r, g, b] = colour(k);
      bytes[kColours + 3 * k] = r;
      bytes[kColours + 3 * k + 1] = g;
      bytes[kColours + 3 * k + 2] = b;
    }
  }
  static std::array<std::uint8_t, 3> colour(int k) {
    return {static_cast<std::uint8_t>(k & 63), static_cast<std::uint8_t>((k >> 6) & 63),
            static_cast<std::uint8_t>(k >> 12)};
  }
  std::uint8_t& map(int x, int y) { return bytes[plasma::kMapStride * y + x]; }
  void record(int f, std::uint16_t a, std::uint16_t b) {
    bytes[kRecords + 4 * f] = a & 0xFF;
    bytes[kRecords + 4 * f + 1] = a >> 8;
    bytes[kRecords + 4 * f + 2] = b & 0xFF;
    bytes[kRecords + 4 * f + 3] = b >> 8;
  }
};

struct Shot {
  std::vector<std::uint8_t> vram, dac;
  std::uint8_t pixel(int x, int y) const { return vram[320 * y + x]; }
  std::array<std::uint8_t, 3> entry(int i) const { return {dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]}; }
};

// Runs plasma in a scratch folder and keeps what the screen showed: frame k
// as retrace wait k + 1 begins, the last frame as the mode goes back to text.
class PlasmaTest : public testing_support::ProgramTest<plasma::State> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch());
    when_wait_begins([this](std::int64_t n) {
      if (on_wait_) on_wait_(n);
      keep(n - 1);
    });
    when_mode_changes([this](std::uint8_t mode) {
      if (mode == pc::kTextMode && m().video_mode() == pc::kGraphicsMode) keep(m().retrace_waits());
      modes_.push_back(mode);
      console_at_mode_.push_back(console_text().size());
    });
  }
  void TearDown() override {
    std::filesystem::current_path(previous_dir_);
    MachineTest::TearDown();
  }

  void write_data(const DataFile& data) { write_file("plasma.dat", data.bytes); }
  // A key waits on standard input from frame n's key check on.
  void key_at_frame(std::int64_t n) {
    script().after_wait(n, pc::InputEvent::down(0x39, {' ', 0x39}));
  }
  int run_plasma() { return plasma::run(m(), {}, running_.watch()); }
  // The State of the plasma run_plasma runs, for on_wait_.
  testing_support::WatchedState<plasma::State> running_;

  std::set<std::int64_t> wanted_;  // frames to keep; empty keeps them all
  std::map<std::int64_t, Shot> shots_;
  std::function<void(std::int64_t)> on_wait_;
  std::vector<std::uint8_t> modes_;
  std::vector<std::size_t> console_at_mode_;

 private:
  void keep(std::int64_t k) {
    if (k < 1 || shots_.count(k) || (!wanted_.empty() && !wanted_.count(k))) return;
    shots_[k] = {std::vector<std::uint8_t>(m().video_memory(), m().video_memory() + 64000),
                 std::vector<std::uint8_t>(m().dac(), m().dac() + 768)};
  }
  std::filesystem::path previous_dir_;
};

const char* kCannotLoad = "Cannot load file PLASMA.DAT. Generate it first with BREW progs.\n";
const char* kNoMemory = "Sorry, not enough memory.\n";
const char* kCannotFree = "Error deallocating memory. The system will probably crash.\n";

// --- Messages -------------------------------------------------------------------

class PlasmaUnreadableFileTest : public PlasmaTest,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(PlasmaUnreadableFileTest, IsReportedBeforeTheModeSetAndFreesTheBlocks) {
  std::string kind = GetParam();
  if (kind == "directory") std::filesystem::create_directory("plasma.dat");
  if (kind == "fifo") {
    ASSERT_EQ(::mkfifo("plasma.dat", 0644), 0);
  }
  EXPECT_EQ(run_plasma(), 1);
  EXPECT_EQ(console_text(), kCannotLoad);
  EXPECT_TRUE(modes_.empty()) << "the graphics mode was set";
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlasmaUnreadableFileTest, ::testing::Values("missing", "directory", "fifo"));

class PlasmaShortOfMemoryTest : public PlasmaTest,
                                public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(PlasmaShortOfMemoryTest, IsReportedBeforeTheModeSetAndFreesWhatItGot) {
  write_data(DataFile{});
  m().dos_memory().set_arena(0x1000, static_cast<std::uint16_t>(0x1000 + GetParam()));
  EXPECT_EQ(run_plasma(), 1);
  EXPECT_EQ(console_text(), kNoMemory);
  EXPECT_TRUE(modes_.empty());
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

// Room for no block, for the map only, for the map and the window records, and
// one paragraph short of all three.
INSTANTIATE_TEST_SUITE_P(Paragraphs, PlasmaShortOfMemoryTest,
                         ::testing::Values(100u, kMapParagraphs, kMapParagraphs + kWindowParagraphs,
                                           kMapParagraphs + kWindowParagraphs + kColourParagraphs - 1));

// Which block is freed behind plasma's back during the run.
class PlasmaFreeFailureTest : public PlasmaTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlasmaFreeFailureTest, IsReportedInTextModeAndStopsTheLaterFrees) {
  write_data(DataFile{});
  key_at_frame(1);
  int which = GetParam();
  on_wait_ = [&](std::int64_t n) {
    const plasma::State& s = running_.get();
    support::BlockAddress blocks[] = {s.plasma_map, s.window_offsets, s.palette_sequence};
    if (n == 1) {
      ASSERT_TRUE(m().dos_memory().free(blocks[which].segment));
    }
  };
  EXPECT_EQ(run_plasma(), 1);
  ASSERT_EQ(modes_, (std::vector<std::uint8_t>{pc::kGraphicsMode, pc::kTextMode}));
  EXPECT_EQ(console_text(), kCannotFree);
  EXPECT_EQ(console_at_mode_[1], 0u) << "the message came before the return to text mode";
  // The frees after the failed one are not attempted: those blocks stay.
  EXPECT_EQ(m().dos_memory().live_blocks(), static_cast<std::size_t>(2 - which));
}

INSTANTIATE_TEST_SUITE_P(Blocks, PlasmaFreeFailureTest, ::testing::Values(0, 1, 2));

// --- The frame loop -------------------------------------------------------------

TEST_F(PlasmaTest, KeyPressedWhileLoadingEndsTheLoopAfterTheFirstFrameAndStaysUnread) {
  write_data(DataFile{});
  m().deliver(pc::InputEvent::down(0x39, {' ', 0x39}));
  EXPECT_EQ(run_plasma(), 0);
  EXPECT_EQ(m().retrace_waits(), 1);
  EXPECT_EQ(m().keyboard_buffer_size(), 1u);
  EXPECT_EQ(modes_, (std::vector<std::uint8_t>{pc::kGraphicsMode, pc::kTextMode}));
  EXPECT_EQ(console_text(), "");
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

TEST_F(PlasmaTest, BreakKeyEndsTheLoopAtOnceInGraphicsModeWithTheBlocksKept) {
  write_data(DataFile{});
  script().after_wait(3, pc::InputEvent::down(0x2E, {3, 0x2E}, /*is_break=*/true));
  EXPECT_EQ(run_plasma(), 255);
  EXPECT_EQ(m().retrace_waits(), 3);
  EXPECT_EQ(m().video_mode(), pc::kGraphicsMode);
  EXPECT_EQ(m().dos_memory().live_blocks(), 3u);
  EXPECT_EQ(console_text(), "");
}

TEST_F(PlasmaTest, CoincidingWindowsShowEachByteTwiceWithCarriesInsideTheGroup) {
  DataFile data;
  // Frame 0: A = 3 rows and 5 columns in, B = 65532 (-4) puts the second
  // window on the first.
  constexpr int kX = 5, kY = 3;
  data.record(0, plasma::kMapStride * kY + kX, 65532);
  // Group 1 of picture row 0: 2 x 200 = 400 carries 1 into its neighbour,
  // 2 x 128 = 256 carries too, and the carry out of 2 x 130 + 1 is lost.
  const std::uint8_t big[4] = {200, 10, 128, 130};
  for (int i = 0; i < 4; ++i) data.map(kX + 4 + i, kY) = big[i];
  write_data(data);
  key_at_frame(1);
  ASSERT_EQ(run_plasma(), 0);
  ASSERT_EQ(shots_.size(), 1u);
  const Shot& shot = shots_.at(1);
  const std::uint8_t expected[4] = {144, 21, 0, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shot.pixel(44 + i, 0), expected[i]) << "pixel " << i;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x) {
      if (y == 0 && x >= 4 && x < 8) continue;
      ASSERT_EQ(shot.pixel(40 + x, y), 2 * data.map(kX + x, kY + y)) << x << "," << y;
    }
}

TEST_F(PlasmaTest, EachPixelIsTheSumOfTheTwoWindowsAndTheBarsAndEntryZeroStayBlack) {
  DataFile data;
  // Frame 0: the map's top-left and bottom-right windows (A + B + 4 = 51472).
  data.record(0, 0, plasma::kLastWindowStart - 4);
  // Frame 1: the second window above and left of the first, A + B + 4 past 65535.
  data.record(1, 512 * 40 + 200, static_cast<std::uint16_t>(512 * 5 + 3 - 512 * 40 - 200 - 4));
  write_data(data);
  key_at_frame(2);
  ASSERT_EQ(run_plasma(), 0);
  ASSERT_EQ(shots_.size(), 2u);
  struct Window {
    int ax, ay, bx, by;
  };
  const Window windows[] = {{0, 0, 272, 100}, {200, 40, 3, 5}};
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const Shot& shot = shots_.at(f + 1);
    const Window& w = windows[f];
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(shot.pixel(x, y), 0);
        ASSERT_EQ(shot.pixel(280 + x, y), 0);
      }
      for (int x = 0; x < 240; ++x)
        ASSERT_EQ(shot.pixel(40 + x, y), data.map(w.ax + x, w.ay + y) + data.map(w.bx + x, w.by + y))
            << x << "," << y;
    }
    EXPECT_EQ(shot.entry(0), (std::array<std::uint8_t, 3>{0, 0, 0}));
    // DAC entries 1..255 hold colour entries f..f + 254.
    for (int i = 1; i < 256; ++i) ASSERT_EQ(shot.entry(i), DataFile::colour(f + i - 1)) << i;
  }
}

TEST_F(PlasmaTest, FrameAfter9999IsFrameZeroAndLateFramesTakeColoursFromTheStartAgain) {
  DataFile data;
  for (int f = 0; f < plasma::kFrameCount; ++f) data.record(f, static_cast<std::uint16_t>(f % 97), 0);
  write_data(data);
  wanted_ = {1, 9991, 10000, 10001};  // frames 0, 9990, 9999, and the one after 9999
  key_at_frame(10001);
  ASSERT_EQ(run_plasma(), 0);
  ASSERT_EQ(shots_.size(), 4u);
  for (int i = 1; i < 256; ++i) {
    ASSERT_EQ(shots_[9991].entry(i), DataFile::colour((9990 + i - 1) % 10240)) << i;
    ASSERT_EQ(shots_[10000].entry(i), DataFile::colour((9999 + i - 1) % 10240)) << i;
  }
  EXPECT_EQ(shots_[10001].vram, shots_[1].vram);
  EXPECT_EQ(shots_[10001].dac, shots_[1].dac);
  EXPECT_NE(shots_[10000].vram, shots_[1].vram);
}

TEST_F(PlasmaTest, ShortFilePlaysWithZerosWhereItDidNotFill) {
  DataFile data;
  data.record(0, 512 * 10, 65532);
  // The map and frame 0's record, nothing more; the memory held junk before.
  data.bytes.resize(plasma::kMapBytes + 4);
  write_data(data);
  std::memset(m().segment_pointer(pc::DosMemory::kDefaultFirst, 0x10000), 0xFF, 0x10000 * 4);
  key_at_frame(2);
  ASSERT_EQ(run_plasma(), 0);
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(shots_[1].pixel(40, 0), 2 * data.map(0, 10));
  // Frame 1's record was not in the file: A = 0, B = 0.
  EXPECT_EQ(shots_[2].pixel(40, 0), data.map(0, 0) + data.map(4, 0));
  for (const auto& [k, shot] : shots_)
    EXPECT_TRUE(std::all_of(shot.dac.begin(), shot.dac.end(), [](int v) { return v == 0; })) << k;
}

}  // namespace
