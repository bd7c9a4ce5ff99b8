#pragma once
// Reduces a picture to at most max_colours colours. A picture that holds no
// more colours than that keeps them exactly (no error, no dithering). Any
// other gets a palette on the DAC grid from Wu's quantiser refined by
// k-means, mapped with or without dithering.

#include <cstdint>
#include <vector>

#include "tools/picture/rgb_image.h"

namespace picture {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // into palette, one per pixel
  std::vector<Rgb> palette;
  bool exact = false;  // the picture's own colours, each pixel as it was
};

IndexedImage quantise(const RgbImage& image, int max_colours, bool dither);

}  // namespace picture
