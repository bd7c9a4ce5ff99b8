#include "tools/indexed_images/indexed_images.h"

#include <algorithm>

namespace indexed_images {

std::vector<std::uint8_t> encode_pcx(const Image& image) {
  std::vector<std::uint8_t> out(128, 0);
  auto word = [&](int offset, int value) {
    out[offset] = static_cast<std::uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  };
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version 3.0 and later: 256-colour palette at the end
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  word(8, image.width - 1);
  word(10, image.height - 1);
  word(12, 72);
  word(14, 72);
  out[65] = 1;  // planes
  // The format's scan lines hold an even number of bytes: a row of odd
  // width ends in a pad byte of 0.
  const int bytes_per_line = image.width + (image.width & 1);
  word(66, bytes_per_line);
  word(68, 1);  // colour palette
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bytes_per_line), 0);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width, image.width, row.begin());
    for (int x = 0; x < bytes_per_line;) {
      int run = 1;
      while (x + run < bytes_per_line && run < 63 && row[x + run] == row[x]) ++run;
      if (run > 1 || row[x] >= 192) out.push_back(static_cast<std::uint8_t>(192 | run));
      out.push_back(row[x]);
      x += run;
    }
  }
  out.push_back(12);
  out.insert(out.end(), image.palette.begin(), image.palette.end());
  return out;
}

std::vector<std::uint8_t> encode_tga(const Image& image) {
  std::vector<std::uint8_t> out(18, 0);
  out[1] = 1;  // a colour map
  out[2] = 1;  // uncompressed colour-mapped
  out[5] = 0;  // colour map length 256 (low byte 0, high byte 1)
  out[6] = 1;
  out[7] = 24;
  out[12] = static_cast<std::uint8_t>(image.width & 0xFF);
  out[13] = static_cast<std::uint8_t>(image.width >> 8);
  out[14] = static_cast<std::uint8_t>(image.height & 0xFF);
  out[15] = static_cast<std::uint8_t>(image.height >> 8);
  out[16] = 8;
  out[17] = 32;  // top row first
  for (int i = 0; i < 256; ++i) {
    out.push_back(image.palette[3 * i + 2]);
    out.push_back(image.palette[3 * i + 1]);
    out.push_back(image.palette[3 * i]);
  }
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  return out;
}

}  // namespace indexed_images
