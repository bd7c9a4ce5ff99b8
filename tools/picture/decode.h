#pragma once
// Decodes a PNG, JPEG, BMP, GIF (its first frame), TGA or PSD picture held in
// memory, through stb_image; a JPEG far larger than its caller needs,
// natively, through libjpeg-turbo at a reduced scale (jpeg_reduced.h).

#include <cstddef>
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
  // The picture's size in the file: width x height unless it was decoded
  // reduced, the same picture in fewer pixels.
  int photo_width = 0;
  int photo_height = 0;
};

// The least size the caller resamples the picture to, which lets a large
// JPEG be decoded reduced; 0 x 0: every pixel.
struct WantedSize {
  int width = 0;
  int height = 0;
};

struct DecodeResult {
  DecodedPicture picture;
  std::string error;  // empty on success; else why, in a few words
};

// The largest file the decoder takes: more than any photo of the largest
// picture below needs, even uncompressed.
inline constexpr std::size_t kMaxInputBytes = std::size_t{320} << 20;
inline constexpr const char* kInputTooLarge = "larger than 320 MiB, more than any picture picture reads";

// The largest picture decoded: any phone's or full-frame camera's photo
// (up to 61 megapixels today), with room to spare.
inline constexpr int kMaxSide = 32768;
inline constexpr long long kMaxPixels = 100'000'000;

// What the file and the decoder's allocations may hold at once, at most:
// a 48-megapixel progressive JPEG needs 12 bytes a pixel (about 550 MiB)
// while it decodes.
inline constexpr std::size_t kDecoderMemory = std::size_t{640} << 20;

// How large a picture a caller takes, and the memory its decoding may use.
struct DecodeLimits {
  int max_side = kMaxSide;
  long long max_pixels = kMaxPixels;
  std::size_t memory = kDecoderMemory;
};

DecodeResult decode_picture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {},
                            WantedSize wanted = {});

}  // namespace picture
