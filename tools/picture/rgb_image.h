#pragma once
// A picture of 8-bit sRGB colours, and the colour type the quantiser works in.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend auto operator<=>(const Rgb&, const Rgb&) = default;
};

// Red, green, blue per pixel, row after row, top row first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  std::size_t pixel_count() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
  Rgb at(std::size_t i) const { return {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}; }
};

// A colour as one 24-bit number, red in the high byte.
inline std::uint32_t colour_key(Rgb c) {
  return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

}  // namespace picture
