#pragma once
// Gives every pixel a palette entry: the nearest one, or with Floyd-Steinberg
// error diffusion, in serpentine order (left to right, then right to left),
// so that smooth areas between palette colours show as a fine mix of them.
// The error carried on is limited, and lessened at edges, so that dithering
// smooths gradients without adding noise to detail.

#include <cstdint>
#include <vector>

#include "tools/picture/rgb_image.h"

namespace picture {

// One index into palette (at most 256 entries) per pixel.
std::vector<std::uint8_t> map_to_palette(const RgbImage& image, const std::vector<Rgb>& palette,
                                         bool dither);

}  // namespace picture
