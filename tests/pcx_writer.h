#pragma once
// Writes small 256-colour PCX files for tests: 8 bits per pixel, one plane,
// run-length encoded row by row, the 768-byte palette after marker 12.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace testing_support {

// pixels: width * height bytes, top row first. rgb: 256 entries of 8-bit
// red, green, blue.
inline std::vector<std::uint8_t> pcx_file(int width, int height,
                                          const std::vector<std::uint8_t>& pixels,
                                          const std::array<std::uint8_t, 768>& rgb) {
  std::vector<std::uint8_t> file(128, 0);
  auto word = [&](int offset, int value) {
    file[offset] = static_cast<std::uint8_t>(value);
    file[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  file[0] = 10;  // manufacturer
  file[1] = 5;   // version
  file[2] = 1;   // run-length encoding
  file[3] = 8;   // bits per pixel
  word(8, width - 1);
  word(10, height - 1);
  file[65] = 1;  // planes
  word(66, width);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width;) {
      int run = 1;
      while (x + run < width && run < 63 && row[x + run] == row[x]) ++run;
      if (run > 1 || row[x] >= 192) file.push_back(static_cast<std::uint8_t>(192 + run));
      file.push_back(row[x]);
      x += run;
    }
  }
  file.push_back(12);
  file.insert(file.end(), rgb.begin(), rgb.end());
  return file;
}

// A grey ramp: entry k is (k, k, k).
inline std::array<std::uint8_t, 768> grey_palette() {
  std::array<std::uint8_t, 768> rgb{};
  for (int k = 0; k < 256; ++k) std::fill_n(rgb.begin() + 3 * k, 3, static_cast<std::uint8_t>(k));
  return rgb;
}

}  // namespace testing_support
