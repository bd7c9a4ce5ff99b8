#include "tools/picture/palette_mapping.h"

#include <algorithm>
#include <array>

#include "tools/picture/nearest_colour.h"

namespace picture {

namespace {

using Error = std::array<double, 3>;

std::vector<std::uint8_t> nearest_entries(const RgbImage& image, const NearestColour& nearest) {
  std::vector<std::uint8_t> indices(image.pixel_count());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    Rgb c = image.at(i);
    indices[i] = static_cast<std::uint8_t>(nearest.find(c.r, c.g, c.b).index);
  }
  return indices;
}

std::vector<std::uint8_t> diffused_entries(const RgbImage& image, const std::vector<Rgb>& palette,
                                           const NearestColour& nearest) {
  const int w = image.width;
  std::vector<std::uint8_t> indices(image.pixel_count());
  // The error carried into this row and the next, with a column of margin
  // on each side so that the edges need no special case.
  std::vector<Error> here(static_cast<std::size_t>(w) + 2), below(here.size());
  for (int y = 0; y < image.height; ++y) {
    const bool forward = y % 2 == 0;
    const int step = forward ? 1 : -1;
    std::fill(below.begin(), below.end(), Error{});
    for (int n = 0; n < w; ++n) {
      const int x = forward ? n : w - 1 - n;
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const std::size_t at = static_cast<std::size_t>(x + 1);
      const Rgb c = image.at(i);
      Error wanted{c.r + here[at][0], c.g + here[at][1], c.b + here[at][2]};
      for (double& v : wanted) v = std::clamp(v, 0.0, 255.0);
      const int k = nearest.find(wanted[0], wanted[1], wanted[2]).index;
      indices[i] = static_cast<std::uint8_t>(k);
      const Rgb& got = palette[static_cast<std::size_t>(k)];
      const Error e{wanted[0] - got.r, wanted[1] - got.g, wanted[2] - got.b};
      for (int ch = 0; ch < 3; ++ch) {
        here[at + step][ch] += e[ch] * (7.0 / 16);
        below[at - step][ch] += e[ch] * (3.0 / 16);
        below[at][ch] += e[ch] * (5.0 / 16);
        below[at + step][ch] += e[ch] * (1.0 / 16);
      }
    }
    std::swap(here, below);
  }
  return indices;
}

}  // namespace

std::vector<std::uint8_t> map_to_palette(const RgbImage& image, const std::vector<Rgb>& palette,
                                         bool dither) {
  NearestColour nearest(palette);
  return dither ? diffused_entries(image, palette, nearest) : nearest_entries(image, nearest);
}

}  // namespace picture
