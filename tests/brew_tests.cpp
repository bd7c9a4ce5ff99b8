#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "programs/plasma/plasma.h"
#include "test_support.h"
#include "tools/brew/brew.h"

namespace {

struct Corner {
  int x, y;
};
Corner corner(std::uint16_t start) { return {start % plasma::kMapStride, start / plasma::kMapStride}; }

class BrewTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(BrewTest, BrewsAFileThatPlaysWell) {
  auto data = brew::brew_plasma_data(GetParam());
  ASSERT_EQ(data.size(), 224320u);

  // The map: every byte below 128, so no four-pixel sum carries, and smooth:
  // neighbours differ by a few steps at most.
  const std::uint8_t* map = data.data();
  for (int y = 0; y < plasma::kMapRows; ++y)
    for (int x = 0; x < plasma::kMapStride; ++x) {
      int v = map[512 * y + x];
      ASSERT_LT(v, 128) << x << "," << y;
      int left = x > 0 ? map[512 * y + x - 1] : v, above = y > 0 ? map[512 * (y - 1) + x] : v;
      ASSERT_LE(std::abs(v - left), 6) << x << "," << y;
      ASSERT_LE(std::abs(v - above), 6) << x << "," << y;
    }

  // Both windows start inside 0..51472 with their corner in columns 0..272,
  // and move by a few pixels a frame, from frame 9999 into frame 0 as well.
  const std::uint8_t* records = data.data() + plasma::kMapBytes;
  auto starts = [&](int f) {
    std::uint16_t a = records[4 * f] | records[4 * f + 1] << 8;
    std::uint16_t b = records[4 * f + 2] | records[4 * f + 3] << 8;
    return std::pair<std::uint16_t, std::uint16_t>{a, static_cast<std::uint16_t>(a + b + 4)};
  };
  for (int f = 0; f < plasma::kFrameCount; ++f) {
    auto [a, second] = starts(f);
    auto [next_a, next_second] = starts((f + 1) % plasma::kFrameCount);
    for (auto [now, next] : {std::pair{a, next_a}, std::pair{second, next_second}}) {
      ASSERT_LE(now, plasma::kLastWindowStart) << f;
      Corner c = corner(now), n = corner(next);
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
      ASSERT_LE(std::abs(v - colours[3 * ((k + 1) % plasma::kColourEntries) + c]), 5) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BrewTest, ::testing::Values(1u, 2u, 4000000000u));

TEST(BrewSeedTest, SameSeedSameBytesOtherSeedOtherBytes) {
  EXPECT_EQ(brew::brew_plasma_data(7), brew::brew_plasma_data(7));
  EXPECT_NE(brew::brew_plasma_data(7), brew::brew_plasma_data(8));
}

class BrewFileTest : public testing_support::MachineTest {};

TEST_F(BrewFileTest, WritesTheWholeFileOrNothing) {
  std::vector<std::uint8_t> bytes(1000, 9);
  auto path = scratch() / "plasma.dat";
  EXPECT_EQ(brew::write_file_atomically(path, bytes), "");
  EXPECT_EQ(std::filesystem::file_size(path), 1000u);

  std::filesystem::create_directory(scratch() / "taken");
  for (auto bad : {scratch() / "missing" / "plasma.dat", scratch() / "taken"}) {
    EXPECT_NE(brew::write_file_atomically(bad, bytes), "") << bad;
    EXPECT_FALSE(std::filesystem::exists(bad.string() + ".partial")) << bad;
  }
  EXPECT_TRUE(std::filesystem::is_directory(scratch() / "taken"));
}

}  // namespace
