#pragma once
// The DAC holds 6-bit colour values; screens and image files take 8 bits.
// Every screen and every file of frames takes its colours from here.

#include <array>
#include <cstdint>

#include "machine/hardware.h"

namespace display {

// DAC value 0..63 as an 8-bit channel: v * 255 / 63, rounded. Bits above
// the six (which no DAC keeps, but a raw frame file may hold) are dropped.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
  return static_cast<std::uint8_t>(((v & 0x3F) * 255 + 31) / 63);
}

// The DAC's 256 entries (red, green and blue of each), one colour per
// entry: pack(r, g, b) of its 8-bit channels, in the form the screen or
// file wants.
template <typename Pack>
auto dac_colours(const std::uint8_t* dac, Pack pack) {
  using Colour = decltype(pack(std::uint8_t{}, std::uint8_t{}, std::uint8_t{}));
  std::array<Colour, pc::kDacEntries> colours{};
  for (int i = 0; i < pc::kDacEntries; ++i)
    colours[i] = pack(dac_to_8bit(dac[3 * i]), dac_to_8bit(dac[3 * i + 1]), dac_to_8bit(dac[3 * i + 2]));
  return colours;
}

}  // namespace display
