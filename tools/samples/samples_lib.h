#pragma once
// The sample pictures: a sunset over the sea with mountains, a boat and a
// sun, in 256 colours. Strong asymmetric shapes and edges, so that turning,
// zooming and tiling are easy to follow. The same scene is drawn at any
// size; the files are the 320x200 PCX picture and the 256x256 TGA texture
// the programs read.

#include <array>
#include <cstdint>
#include <vector>

namespace samples {

// Colour indices, row after row, with a palette of 8-bit red, green, blue.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 768> palette{};
};

// The scene drawn at width x height.
Image sunset(int width, int height);

// A 256-colour PCX file: version 5, run-length encoded one row at a time
// (runs of at most 63, never across a row end), bytes per line the width
// rounded up to even (a row of odd width ends in a 0), the palette after
// marker 12 at the end.
std::vector<std::uint8_t> encode_pcx(const Image& image);
// An uncompressed colour-mapped TGA (type 1): no ID field, a 256-entry
// 24-bit colour map (blue, green, red) at offset 18, the pixels from offset
// 786, image descriptor 32 (top row first).
std::vector<std::uint8_t> encode_tga(const Image& image);

// sample.pcx: the scene at 320x200. sample.tga: the scene at 256x256.
Image sample_pcx_image();
Image sample_tga_image();

}  // namespace samples
