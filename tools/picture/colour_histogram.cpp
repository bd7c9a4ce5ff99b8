/*
 * Counts colours by sorting one packed key per pixel, which puts equal colours side by side, then
 * measuring each run; an empty picture gives an empty list.
 */
#include "tools/picture/colour_histogram.h"

#include <algorithm>

namespace picture {

std::vector<ColourCount> colour_histogram(const RgbImage& image) {
  std::vector<std::uint32_t> keys(image.pixel_count());
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = colour_key(image.at(i));
  std::sort(keys.begin(), keys.end());
  std::vector<ColourCount> histogram;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    // The key holds red above green above blue, and each cast keeps the low 8 bits.
    Rgb c{static_cast<std::uint8_t>(keys[i] >> 16), static_cast<std::uint8_t>(keys[i] >> 8),
          static_cast<std::uint8_t>(keys[i])};
    histogram.push_back({c, static_cast<std::uint32_t>(j - i)});
    i = j;
  }
  return histogram;
}

}  // namespace picture
