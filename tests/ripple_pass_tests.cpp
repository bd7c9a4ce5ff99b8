// Every form of the ripple pass against the pass as stated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "programs/ripples/drawing.h"
#include "programs/ripples/ripples.h"
#include "support/cpu.h"
#include "support/memblock.h"
#include "test_support.h"

namespace {

using Pass = void (*)(const std::uint8_t*, const std::uint8_t*, const std::int16_t*, std::uint8_t*);

std::vector<std::pair<const char*, Pass>> fast_forms() {
  std::vector<std::pair<const char*, Pass>> forms{{"chosen", ripples::ripple_pass},
                                                  {"portable", ripples::ripple_pass_portable}};
  if (support::cpu_has_avx2()) forms.emplace_back("avx2", ripples::ripple_pass_avx2);
  return forms;
}

// Scattered values, so that a pixel taken from the wrong row or column shows.
std::vector<std::uint8_t> scattered_picture() {
  std::vector<std::uint8_t> p(64000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      p[y * 320 + x] = static_cast<std::uint8_t>((x * 31) ^ (y * 113) ^ (x * y));
  return p;
}

class RipplePassTest : public testing_support::ProgramTest<ripples::State> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    state().distance_table = support::alloc_segment(run(), ripples::kDistanceTableBytes);
    ripples::build_distance_table(state());
    ripples::build_sine_table(state());
  }
  const std::uint8_t* distances() {
    return support::segment_bytes(run(), state().distance_table, ripples::kDistanceTableBytes);
  }
  // Every fast form draws what the stated pass draws with this wave table.
  void expect_forms_agree(const std::int16_t* wave, const std::string& what) {
    ripples::ripple_pass_reference(picture_.data(), distances(), wave, expected_.data());
    for (const auto& [name, form] : fast_forms()) {
      std::memset(actual_.data(), 0xEE, actual_.size());
      form(picture_.data(), distances(), wave, actual_.data());
      ASSERT_EQ(actual_, expected_) << name << ", " << what;
    }
  }

  std::vector<std::uint8_t> picture_ = scattered_picture();
  std::vector<std::uint8_t> expected_ = std::vector<std::uint8_t>(64000);
  std::vector<std::uint8_t> actual_ = std::vector<std::uint8_t>(64000);
};

// The wave table depends on the phase modulo 256 only: these are all the
// tables the program ever draws with.
TEST_F(RipplePassTest, EveryFormDrawsEveryPhase) {
  for (int phase = 0; phase < 256; ++phase) {
    state().wave_phase = static_cast<std::uint16_t>(phase);
    ripples::build_wave_table(state());
    expect_forms_agree(state().wave_table.data(), "phase " + std::to_string(phase + 1));
  }
}

// Wave tables the program never makes: shifts that wrap every row, one
// shift everywhere, and ranges at and past what a byte of shift holds.
TEST_F(RipplePassTest, EveryFormDrawsUnusualWaves) {
  struct Case {
    const char* what;
    int lowest, highest;  // the table runs over this range, distance by distance
  };
  for (const Case c :
       {Case{"all zero", 0, 0}, Case{"all -150", -150, -150}, Case{"all 199", 199, 199},
        Case{"-63..63", -63, 63}, Case{"-60..66: 127 shifts", -60, 66},
        Case{"-60..67: 128 shifts", -60, 67}, Case{"-90..90", -90, 90}}) {
    std::vector<std::int16_t> wave(ripples::kWaveEntries);
    const int span = c.highest - c.lowest + 1;
    for (int d = 0; d < ripples::kWaveEntries; ++d)
      wave[d] = static_cast<std::int16_t>(c.lowest + (d * 37) % span);
    wave[7] = static_cast<std::int16_t>(c.lowest);
    wave[8] = static_cast<std::int16_t>(c.highest);
    expect_forms_agree(wave.data(), c.what);
  }
}

}  // namespace
