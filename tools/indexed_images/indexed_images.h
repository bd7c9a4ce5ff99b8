#pragma once
// 256-colour pictures and the two files the programs read them from: the
// PCX pictures and the colour-mapped TGA textures that samples, picture,
// mode13 and the page write. No library writes either (stb_image_write has
// neither 8-bit PCX nor colour-mapped TGA).

#include <array>
#include <cstdint>
#include <vector>

namespace indexed_images {

// Colour indices, row after row, with a palette of 8-bit red, green, blue.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 768> palette{};
};

// A 256-colour PCX file: version 5, run-length encoded one row at a time
// (runs of at most 63, never across a row end), bytes per line the width
// rounded up to even (a row of odd width ends in a 0), the palette after
// marker 12 at the end.
std::vector<std::uint8_t> encode_pcx(const Image& image);
// An uncompressed colour-mapped TGA (type 1): no ID field, a 256-entry
// 24-bit colour map (blue, green, red) at offset 18, the pixels from offset
// 786, image descriptor 32 (top row first).
std::vector<std::uint8_t> encode_tga(const Image& image);

}  // namespace indexed_images
