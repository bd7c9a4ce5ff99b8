// Every form of the plasma picture against the stated group-by-group sum.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "programs/plasma/plasma.h"
#include "programs/plasma/play.h"
#include "support/cpu.h"
#include "support/memblock.h"
#include "test_support.h"
#include "tools/brew/brew.h"

namespace {

using Sum = void (*)(support::Run&, std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t*);

// The forms themselves; sum_windows, which only picks one of them, is
// checked on the windows that wrap.
std::vector<std::pair<const char*, Sum>> fast_forms(bool with_chosen) {
  std::vector<std::pair<const char*, Sum>> forms{{"portable", plasma::sum_windows_portable}};
  if (support::cpu_has_avx2()) forms.emplace_back("avx2", plasma::sum_windows_avx2);
  if (with_chosen) forms.emplace_back("chosen", plasma::sum_windows);
  return forms;
}

class PlasmaSumTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    map_ = support::alloc_block(run(), plasma::kMapBytes);
    ASSERT_FALSE(map_.is_nil());
  }
  void fill_map(const std::uint8_t* bytes) {
    std::memcpy(support::block_bytes(run(), map_, plasma::kMapBytes), bytes, plasma::kMapBytes);
  }
  void expect_forms_agree(std::uint16_t segment, std::uint16_t first, std::uint16_t second,
                          const std::string& what, bool with_chosen = false) {
    std::memset(expected_.data(), 0xEE, expected_.size());
    plasma::sum_windows_reference(run(), segment, first, second, expected_.data());
    for (const auto& [name, form] : fast_forms(with_chosen)) {
      std::memset(actual_.data(), 0xEE, actual_.size());
      form(run(), segment, first, second, actual_.data());
      ASSERT_EQ(actual_, expected_) << name << ", " << what << ": windows at " << first << " and "
                                    << second << " of segment " << segment;
    }
  }

  support::BlockAddress map_;
  std::vector<std::uint8_t> expected_ = std::vector<std::uint8_t>(64000);
  std::vector<std::uint8_t> actual_ = std::vector<std::uint8_t>(64000);
};

// Every frame of the brewed animation on its own map (bytes below 128: no
// carries), and every tenth on a map of any bytes (carries inside the groups).
TEST_F(PlasmaSumTest, EveryFormDrawsEveryBrewedFrame) {
  const auto data = brew::brew_plasma_data(brew::kDefaultSeed);
  std::vector<std::uint8_t> noise(plasma::kMapBytes);
  std::mt19937 random(5);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  for (const auto& [map, every] : {std::pair{data.data(), 1}, {noise.data(), 10}}) {
    fill_map(map);
    for (int f = 0; f < plasma::kFrameCount; f += every) {
      const std::uint8_t* record = data.data() + plasma::kMapBytes + 4 * f;
      const auto a = static_cast<std::uint16_t>(record[0] | record[1] << 8);
      const auto b = static_cast<std::uint16_t>(record[2] | record[3] << 8);
      expect_forms_agree(map_.segment, a, static_cast<std::uint16_t>(a + b + 4),
                         "frame " + std::to_string(f));
    }
  }
}

// Windows whose rows run past offset FFFFh, past the map's end, or whose
// segments run past FFFFh: the stated arithmetic decides what is read.
TEST_F(PlasmaSumTest, EveryFormDrawsWindowsThatWrap) {
  std::vector<std::uint8_t> bytes(plasma::kMapBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
  fill_map(bytes.data());
  struct Case {
    const char* what;
    std::uint16_t first, second;
  };
  for (const Case c : {Case{"both at the map's start", 0, 0},
                       Case{"the last plain starts", plasma::kLastWindowStart, 0x10000 - 240},
                       Case{"first runs past FFFFh", 0x10000 - 239, 100},
                       Case{"second runs past FFFFh", 100, 0xFFFF},
                       Case{"both past FFFFh", 0xFFFC, 0xFF20}}) {
    expect_forms_agree(map_.segment, c.first, c.second, c.what, true);
  }
  // A map high enough in memory that its rows' segments pass FFFFh and wrap
  // to the bottom of the address space.
  expect_forms_agree(0xF000, 0, 4, "segments past FFFFh", true);
}

}  // namespace
