#pragma once
// The DAC holds 6-bit colour values; screens and image files take 8 bits.

#include <cstdint>

namespace pc {

// DAC value 0..63 as an 8-bit channel: v * 255 / 63, rounded.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

}  // namespace pc
