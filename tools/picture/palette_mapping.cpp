#include "tools/picture/palette_mapping.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tools/picture/nearest_colour.h"

namespace picture {

namespace {

using Error = std::array<double, 3>;

// Where the picture changes by more than this between neighbours (about two
// DAC steps), its own detail hides the error, and carrying the error on
// would smear colour across the edge: less of it is carried, in proportion.
constexpr double kEdgeContrast = 8;
// Each channel carries at most about one and a quarter DAC steps (255 / 63
// each) of error on: enough to break up the bands between neighbouring
// colours, too little to bleed colour where the palette is far from the
// picture. (Carrying all of it, as plain Floyd-Steinberg does, costs photos
// 1 to 4 dB of PSNR; one step alone leaves faint bands in smooth gradients.)
constexpr double kMaxCarriedError = 5;

std::vector<std::uint8_t> nearest_entries(const RgbImage& image, const NearestColour& nearest) {
  std::vector<std::uint8_t> indices(image.pixel_count());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    Rgb c = image.at(i);
    indices[i] = static_cast<std::uint8_t>(nearest.find(c.r, c.g, c.b).index);
  }
  return indices;
}

// The largest change of any channel from pixel (x, y) to a 4-neighbour.
int contrast(const RgbImage& image, int x, int y) {
  const Rgb c = image.at(static_cast<std::size_t>(y) * image.width + x);
  int most = 0;
  auto compare = [&](int nx, int ny) {
    if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) return;
    const Rgb n = image.at(static_cast<std::size_t>(ny) * image.width + nx);
    most = std::max({most, std::abs(n.r - c.r), std::abs(n.g - c.g), std::abs(n.b - c.b)});
  };
  compare(x - 1, y);
  compare(x + 1, y);
  compare(x, y - 1);
  compare(x, y + 1);
  return most;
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
      const int edge = contrast(image, x, y);
      const double share = edge > kEdgeContrast ? kEdgeContrast / edge : 1.0;
      const Error e{wanted[0] - got.r, wanted[1] - got.g, wanted[2] - got.b};
      for (int ch = 0; ch < 3; ++ch) {
        const double carried = std::clamp(e[ch] * share, -kMaxCarriedError, kMaxCarriedError);
        here[at + step][ch] += carried * (7.0 / 16);
        below[at - step][ch] += carried * (3.0 / 16);
        below[at][ch] += carried * (5.0 / 16);
        below[at + step][ch] += carried * (1.0 / 16);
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
