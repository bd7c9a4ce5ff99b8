#include "tools/picture/quantise.h"

#include <array>
#include <optional>
#include <unordered_map>

#include "tools/picture/colour_histogram.h"
#include "tools/picture/dac_grid.h"
#include "tools/picture/palette_mapping.h"
#include "tools/picture/palette_refiner.h"
#include "tools/picture/wu_quantiser.h"

namespace picture {

namespace {

// The picture's own colours, in the order they first appear; nothing when
// there are more than max_colours.
std::optional<IndexedImage> exact_colours(const RgbImage& image, int max_colours) {
  IndexedImage out{image.width, image.height, std::vector<std::uint8_t>(image.pixel_count()), {}, true};
  std::unordered_map<std::uint32_t, std::uint8_t> entry;
  for (std::size_t i = 0; i < image.pixel_count(); ++i) {
    Rgb c = image.at(i);
    auto [it, added] = entry.try_emplace(colour_key(c), static_cast<std::uint8_t>(out.palette.size()));
    if (added) {
      if (static_cast<int>(out.palette.size()) == max_colours) return std::nullopt;
      out.palette.push_back(c);
    }
    out.indices[i] = it->second;
  }
  return out;
}

// Sets the low two bits of each entry's values to those nearest the mean
// of the pixels it was given; what the screen shows stays as it was.
void carry_fine_bits(const RgbImage& image, IndexedImage& out) {
  std::vector<std::array<double, 4>> sums(out.palette.size());
  for (std::size_t i = 0; i < out.indices.size(); ++i) {
    Rgb c = image.at(i);
    auto& s = sums[out.indices[i]];
    s[0] += c.r, s[1] += c.g, s[2] += c.b, s[3] += 1;
  }
  for (std::size_t k = 0; k < out.palette.size(); ++k) {
    const auto& s = sums[k];
    if (s[3] == 0) continue;
    Rgb& e = out.palette[k];
    e = {with_fine_bits(e.r, s[0] / s[3]), with_fine_bits(e.g, s[1] / s[3]), with_fine_bits(e.b, s[2] / s[3])};
  }
}

}  // namespace

IndexedImage quantise(const RgbImage& image, int max_colours, bool dither) {
  if (auto exact = exact_colours(image, max_colours)) return *std::move(exact);
  std::vector<ColourCount> histogram = colour_histogram(image);
  IndexedImage out{image.width, image.height, {}, {}, false};
  out.palette = refine_palette(histogram, wu_palette(histogram, max_colours), max_colours);
  out.indices = map_to_palette(image, out.palette, dither);
  carry_fine_bits(image, out);
  return out;
}

}  // namespace picture
