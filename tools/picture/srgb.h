#pragma once
// The sRGB transfer curve, exactly as the resampler applies it, so that
// colours mixed outside the resampler (transparency over black) go through
// the same curve as the filtered ones.

#include <cstdint>

namespace picture {

float srgb_to_linear(std::uint8_t value);  // 0..255 to 0..1
std::uint8_t linear_to_srgb(float value);  // 0..1 (clamped) to 0..255, rounded

}  // namespace picture
