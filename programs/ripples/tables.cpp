// The tables: sines and distances once at start-up, the wave every frame.
#include <cmath>

#include "programs/ripples/ripples.h"

namespace ripples {

namespace {
std::uint8_t* distance_bytes(State& s) {
  return support::segment_bytes(s.run, s.distance_table, kDistanceTableBytes);
}
}  // namespace

void build_sine_table(State& s) {
  for (int i = 0; i < 256; ++i) {
    Real t = Real(i) / 255.0;  // 255 steps to the turn: entries 0 and 255 are both 0
    t = t * 2.0;
    t = t * support::kPi;
    Real v = std::sin(t) * 256.0;
    s.sine_table[i] = static_cast<std::int32_t>(std::trunc(v));
  }
}

void build_distance_table(State& s) {
  std::uint8_t* table = distance_bytes(s);
  for (std::int32_t ox = 0; ox < kDistanceColumns; ++ox) {
    for (std::int32_t oy = 0; oy < kDistanceRows; ++oy) {
      std::int32_t q = oy * oy + ox * ox;
      auto d = static_cast<std::uint16_t>(std::trunc(std::sqrt(Real(q))));
      std::uint8_t* word = table + 2 * (oy * kDistanceColumns + ox);
      word[0] = static_cast<std::uint8_t>(d);
      word[1] = static_cast<std::uint8_t>(d >> 8);
    }
  }
}

std::uint16_t distance_entry(State& s, int oy, int ox) {
  const std::uint8_t* word = distance_bytes(s) + 2 * (oy * kDistanceColumns + ox);
  return static_cast<std::uint16_t>(word[0] | word[1] << 8);
}

void build_wave_table(State& s) {
  ++s.wave_phase;  // wraps from 65535 to 0
  for (int i = 0; i < kWaveEntries; ++i) {
    // The angle in 16-bit arithmetic; its low 8 bits index the sine table.
    auto back = static_cast<std::uint16_t>(i - s.wave_phase);
    auto k = static_cast<std::uint8_t>(static_cast<std::uint16_t>(std::uint32_t{back} * s.wave_step));
    std::int32_t product = std::int32_t{s.wave_amplitude} * s.sine_table[k];
    s.wave_table[i] = static_cast<std::int16_t>(product / 256);  // truncates toward zero
  }
}

}  // namespace ripples
