#pragma once
// The distinct colours of a picture and how many pixels hold each.

#include <cstdint>
#include <vector>

#include "tools/picture/rgb_image.h"

namespace picture {

struct ColourCount {
  Rgb colour;
  std::uint32_t count = 0;
};

// In increasing colour_key order.
std::vector<ColourCount> colour_histogram(const RgbImage& image);

}  // namespace picture
