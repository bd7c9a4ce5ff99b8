#pragma once
// Decodes a PNG, JPEG, BMP, GIF (its first frame), TGA or PSD picture held in
// memory, through stb_image.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace picture {

// channels is 3 (red, green, blue) or 4 (with straight, not premultiplied,
// alpha); 8 bits each, row after row, top row first.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;
};

struct DecodeResult {
  DecodedPicture picture;
  std::string error;  // empty on success; else why, in a few words
};

// The largest input the decoder takes: its lengths are ints.
inline constexpr std::size_t kMaxInputBytes = 0x7FFFFFFF;

DecodeResult decode_picture(std::span<const std::uint8_t> bytes);

}  // namespace picture
