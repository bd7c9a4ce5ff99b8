/*
 * Checks plasma data at three levels. The bytes brew_plasma_data returns are walked in file order,
 * map, window records, then colour entries, and each part is held to its limits. Next the atomic
 * writer is tried alone. Last, the brew executable is run with good and awkward outputs, and its
 * files are compared with bytes brewed inside the test, so tool and library must agree for a seed.
 * Cases that need device nodes or a small disk are skipped where the system does not provide them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "lib/output_file/output_file.h"
#include "programs/plasma/plasma.h"
#include "test_support.h"
#include "tool_runs.h"
#include "tools/brew/brew.h"

namespace {

struct Corner {
  int x, y;
};
// Splits a window's start offset into column and row: with a stride of 512, 51472 is 100 * 512 +
// 272, so column 272 of row 100.
Corner corner(std::uint16_t start) { return {start % plasma::kMapStride, start / plasma::kMapStride}; }

class BrewTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BrewTest, BrewsAFileThatPlaysWell) {
  auto data = brew::brew_plasma_data(GetParam());
  // ASSERT ends the test here on a wrong size, so the raw pointer reads below are not tried on a
  // short buffer.
  ASSERT_EQ(data.size(), 224320u);

  // The map: every byte below 128, so no four-pixel sum carries, and smooth:
  // neighbours differ by a few steps at most.
  const std::uint8_t* map = data.data();
  for (int y = 0; y < plasma::kMapRows; ++y)
    for (int x = 0; x < plasma::kMapStride; ++x) {
      int v = map[512 * y + x];
      // Two bytes at the limit add up to 127 + 127 = 254, which still fits in one byte.
      ASSERT_LT(v, 128) << x << "," << y;
      // The first column and the first row have no neighbour on that side; v stands in for it, and
      // the difference is 0.
      int left = x > 0 ? map[512 * y + x - 1] : v, above = y > 0 ? map[512 * (y - 1) + x] : v;
      ASSERT_LE(std::abs(v - left), 6) << x << "," << y;
      ASSERT_LE(std::abs(v - above), 6) << x << "," << y;
    }

  // Both windows start inside 0..51472 with their corner in columns 0..272,
  // and move by a few pixels a frame, from frame 9999 into frame 0 as well.
  const std::uint8_t* records = data.data() + plasma::kMapBytes;
  auto starts = [&](int f) {
    // Low byte first: 0x10 followed by 0xC9 gives 0xC910, which is 51472.
    std::uint16_t a = records[4 * f] | records[4 * f + 1] << 8;
    std::uint16_t b = records[4 * f + 2] | records[4 * f + 3] << 8;
    // The second start is stored as a distance counted from a + 4, and the cast keeps 16 bits. A
    // second window that lies before the first therefore has a large b: a = 1000 and b = 65032 add
    // up to 66036, which wraps to 500.
    return std::pair<std::uint16_t, std::uint16_t>{a, static_cast<std::uint16_t>(a + b + 4)};
  };
  for (int f = 0; f < plasma::kFrameCount; ++f) {
    auto [a, second] = starts(f);
    // The remainder makes frame 0 the successor of the last frame, so the jump back is held to the
    // same step limit.
    auto [next_a, next_second] = starts((f + 1) % plasma::kFrameCount);
    for (auto [now, next] : {std::pair{a, next_a}, std::pair{second, next_second}}) {
      ASSERT_LE(now, plasma::kLastWindowStart) << f;
      // Steps are measured in columns and rows because offsets hide them: from 600 to 1113 is 513
      // bytes but, at a stride of 512, only one column and one row.
      Corner c = corner(now), n = corner(next);
      // The range check alone would let through a start such as 300, which is small enough yet
      // lies in column 300.
      ASSERT_LE(c.x, 272) << f;
      ASSERT_LE(std::abs(c.x - n.x), 2) << f;
      ASSERT_LE(std::abs(c.y - n.y), 2) << f;
    }
  }

  // Colours 0..63, changing smoothly, across the sequence's wrap too.
  const std::uint8_t* colours = records + plasma::kWindowBytes;
  for (int k = 0; k < plasma::kColourEntries; ++k)
    for (int c = 0; c < 3; ++c) {
      int v = colours[3 * k + c];
      ASSERT_LE(v, 63);
      // Red, green and blue are each compared with the same component of the next entry; after the
      // last entry comes entry 0.
      ASSERT_LE(std::abs(v - colours[3 * ((k + 1) % plasma::kColourEntries) + c]), 5) << k;
    }
}

// 4000000000 is above 2147483647, so one of the seeds does not fit a signed 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Seeds, BrewTest, ::testing::Values(1u, 2u, 4000000000u));

TEST(BrewSeedTest, SameSeedSameBytesOtherSeedOtherBytes) {
  // Both calls run in one process, so generator state left over from the first would make the
  // second differ.
  EXPECT_EQ(brew::brew_plasma_data(7), brew::brew_plasma_data(7));
  EXPECT_NE(brew::brew_plasma_data(7), brew::brew_plasma_data(8));
}

class BrewFileTest : public testing_support::MachineTest {};

TEST_F(BrewFileTest, WritesTheWholeFileOrNothing) {
  std::vector<std::uint8_t> bytes(1000, 9);
  auto path = scratch() / "plasma.dat";
  // An empty string means success; on failure the string is not empty.
  EXPECT_EQ(output_file::write_file_atomically(path, bytes), "");
  EXPECT_EQ(std::filesystem::file_size(path), 1000u);

  std::filesystem::create_directory(scratch() / "taken");
  // One path lacks its parent folder; the other is itself a folder, which a file cannot be renamed
  // over.
  for (auto bad : {scratch() / "missing" / "plasma.dat", scratch() / "taken"})
    EXPECT_NE(output_file::write_file_atomically(bad, bytes), "") << bad;
  EXPECT_TRUE(std::filesystem::is_empty(scratch() / "taken"));
  // No temporary is left beside them: the folder holds plasma.dat and taken only.
  auto entries = std::distance(std::filesystem::directory_iterator(scratch()), {});
  // Direct entries are counted, so a folder "missing" created by the failed write would show up
  // here too.
  EXPECT_EQ(entries, 2);
}

// --- The executable and its output file ---------------------------------------------

namespace fs = std::filesystem;
using testing_support::absent;
using testing_support::holds;
using testing_support::OutputCase;

// Runs the built brew executable through tables of cases, each giving its arguments, what is
// planted beforehand and what must be printed and left behind. gtest makes a new fixture for each
// test, so data_ is brewed anew each time.
class BrewToolTest : public testing_support::MachineTest {
 protected:
  void check(const std::vector<OutputCase>& cases) {
    testing_support::check_output_cases(testing_support::tool_path("brew"), cases, scratch());
  }
  // The default seed here has to equal brew::kDefaultSeed: cases run without --seed expect this
  // line together with data_, which is brewed from that constant.
  static std::string wrote(const std::string& name, std::uint32_t seed = 1) {
    return "brew: wrote " + name + " (seed " + std::to_string(seed) + ")\n";
  }
  const std::vector<std::uint8_t> data_ = brew::brew_plasma_data(brew::kDefaultSeed);
};

// The rejected text is quoted exactly as typed, so 0x10 must not come back as 16.
std::string bad_seed(const std::string& text) {
  return "brew: bad --seed '" + text + "': expected a whole number 0..4294967295\n";
}

TEST_F(BrewToolTest, BadOutputsAndSeedsFailWithOneLineAndPlantedNamesAreNeverFollowed) {
  // A name of NAME_MAX characters leaves no room for a suffix, so a temporary named by lengthening
  // the output's name could not be created.
  const std::string long_name(NAME_MAX, 'p');
  // Output names are relative and must come back in the message as they were given, not as full
  // paths.
  std::vector<OutputCase> cases = {
      {.name = "a folder",
       .prepare = [](const fs::path& d) { fs::create_directory(d / "taken"); },
       .args = {"-o", "taken"},
       .exit_code = 1,
       .err = "brew: cannot write taken: Is a directory\n"},
      {.name = "a missing folder",
       .args = {"-o", "missing/plasma.dat"},
       .exit_code = 1,
       .err = "brew: cannot write missing/plasma.dat: No such file or directory\n",
       .leaves = {{"missing", absent()}}},
      {.name = "a file where a folder should be",
       .prepare = [](const fs::path& d) { testing_support::put_file(d / "file", "mine"); },
       .args = {"-o", "file/plasma.dat"},
       .exit_code = 1,
       .err = "brew: cannot write file/plasma.dat: Not a directory\n"},
      {.name = "a socket",
       .prepare = [](const fs::path& d) { ASSERT_EQ(testing_support::make_socket(d / "sock"), ""); },
       .args = {"-o", "sock"},
       .exit_code = 1,
       .err = "brew: cannot write sock: a socket (only regular files, FIFOs and character devices "
              "are written)\n"},
      // Seeds: plain decimal 0..4294967295, nothing clamped, no other base.
      {.name = "seed -1", .args = {"--seed", "-1"}, .exit_code = 1, .err = bad_seed("-1"),
       .leaves = {{"plasma.dat", absent()}}},
      {.name = "seed 2^32", .args = {"--seed", "4294967296"}, .exit_code = 1,
       .err = bad_seed("4294967296"), .leaves = {{"plasma.dat", absent()}}},
      {.name = "seed of twenty digits", .args = {"--seed", "99999999999999999999"}, .exit_code = 1,
       .err = bad_seed("99999999999999999999"), .leaves = {{"plasma.dat", absent()}}},
      {.name = "seed in hex", .args = {"--seed", "0x10"}, .exit_code = 1, .err = bad_seed("0x10"),
       .leaves = {{"plasma.dat", absent()}}},
      // Options: one line naming the tool, exit 1; --version answers with exit 0.
      {.name = "an unknown option", .args = {"--nosuch"}, .exit_code = 1,
       .err = "brew: The following argument was not expected: --nosuch (brew --help shows the options)\n",
       .leaves = {{"plasma.dat", absent()}}},
      {.name = "-o without its FILE", .args = {"-o"}, .exit_code = 1,
       .err = "brew: --output: 1 required FILE missing (brew --help shows the options)\n",
       .leaves = {{"plasma.dat", absent()}}},
      {.name = "--seed without its N", .args = {"--seed"}, .exit_code = 1,
       .err = "brew: --seed: 1 required N missing (brew --help shows the options)\n",
       .leaves = {{"plasma.dat", absent()}}},
      // An empty value is a bad one, never the option left out.
      {.name = "-o ''", .args = {"-o", ""}, .exit_code = 1,
       .err = "brew: --output: the value is empty (brew --help shows the options)\n",
       .leaves = {{"plasma.dat", absent()}}},
      {.name = "--seed ''", .args = {"--seed", ""}, .exit_code = 1,
       .err = "brew: --seed: the value is empty (brew --help shows the options)\n",
       .leaves = {{"plasma.dat", absent()}}},
      {.name = "--version", .args = {"--version"}, .out = testing_support::version_line("brew"),
       .leaves = {{"plasma.dat", absent()}}},
      {.name = "the largest seed",
       .args = {"--seed", "4294967295"},
       .out = wrote("plasma.dat", 4294967295u),
       .leaves = {{"plasma.dat", holds(brew::brew_plasma_data(4294967295u))}}},
      // What could be planted at the old temporary's name stays as it was.
      {.name = "a symlink at plasma.dat.partial",
       .prepare =
           [](const fs::path& d) {
             // Writing through the planted link would overwrite this file's contents.
             testing_support::put_file(d / "victim", "precious");
             // The link's target is relative, so it resolves to the victim in the same folder.
             fs::create_symlink("victim", d / "plasma.dat.partial");
           },
       .out = wrote("plasma.dat"),
       .leaves = {{"plasma.dat", holds(data_)}}},
      {.name = "a file at plasma.dat.partial",
       .prepare = [](const fs::path& d) { testing_support::put_file(d / "plasma.dat.partial", "mine"); },
       .out = wrote("plasma.dat"),
       .leaves = {{"plasma.dat", holds(data_)}}},
      // Pipes are written as they are; a link's target is replaced, the link kept.
      {.name = "a FIFO",
       .args = {"-o", "pipe"},
       .out = wrote("pipe"),
       .leaves = {{"pipe", holds(data_)}},
       .fifos = {"pipe"}},
      {.name = "a symlink to a file in another folder",
       .prepare = testing_support::link_to_file("link", "elsewhere/target"),
       .args = {"-o", "link"},
       .out = wrote("link"),
       .leaves = {{"elsewhere/target", holds(data_)}}},
      {.name = "the longest name a file can have",
       .args = {"-o", long_name},
       .out = wrote(long_name),
       .leaves = {{long_name, holds(data_)}}},
      {.name = "standard output",
       .args = {"-o", "-"},
       .err = wrote("-"),
       .out = std::string(data_.begin(), data_.end())},
  };
  check(cases);
}

TEST_F(BrewToolTest, DevicesOfItsOwnAreWrittenAsTheyAreAndAFullOneIsAFailure) {
  // An empty reason means device nodes can be used here; otherwise the test is skipped with that
  // reason instead of failing.
  if (std::string why = testing_support::devices_unavailable(scratch()); !why.empty()) GTEST_SKIP() << why;
  using testing_support::device_at;
  // The full device plays two parts: as the -o target the data itself cannot be written, while as
  // standard output only the tool's own line is lost. Both must end with exit code 1.
  check({
      {.name = "a full device",
       .prepare = device_at("full", 'c', 1, 7),
       .args = {"-o", "full"},
       .exit_code = 1,
       .err = "brew: cannot write full: No space left on device\n"},
      {.name = "a null device", .prepare = device_at("null", 'c', 1, 3), .args = {"-o", "null"},
       .out = wrote("null")},
      // The file is whole, but its line was lost: a failure.
      {.name = "its line into a full standard output",
       .prepare = device_at("full", 'c', 1, 7),
       .exit_code = 1,
       .err = "brew: cannot write to standard output (No space left on device)\n",
       .leaves = {{"plasma.dat", holds(data_)}},
       .stdout_to = "full"},
      {.name = "--version into a full standard output",
       .prepare = device_at("full", 'c', 1, 7),
       .args = {"--version"},
       .exit_code = 1,
       .err = "brew: cannot write to standard output (No space left on device)\n",
       .stdout_to = "full"},
      {.name = "a block device",
       .prepare = device_at("disk", 'b', 7, 255),
       .args = {"-o", "disk"},
       .exit_code = 1,
       .err = "brew: cannot write disk: a block device (only regular files, FIFOs and character "
              "devices are written)\n"},
  });
}

TEST_F(BrewToolTest, AFullDiskLeavesNoFile) {
  std::string why;
  // The disk holds 64 KiB, or 65536 bytes, against the 224320 of the data, so the write has to run
  // out of room partway.
  auto run = testing_support::run_on_small_tmpfs(testing_support::tool_path("brew"), {"-o", "small/plasma.dat"},
                                                 scratch(), "small", 64, why);
  // No result means the small disk could not be set up, which says nothing about brew.
  if (!run) GTEST_SKIP() << why;
  // The empty list is what may remain on the disk: neither a cut-off plasma.dat nor a temporary.
  testing_support::expect_failure_leaving(*run, "brew: cannot write small/plasma.dat: No space left on device\n", {});
}

}  // namespace
