/*
 * Picks a scale from the sizes alone, then walks the file's markers, and only when both allow it
 * hands the bytes to libjpeg-turbo. An empty result means that the caller has to decode the
 * picture another way, and it is given for a failure at any step, so no partly decoded picture
 * gets out.
 */
#include "tools/picture/jpeg_reduced.h"

#include <turbojpeg.h>

#include <memory>
#include <new>

namespace picture {

namespace {

// Whether the file's frame is sequential (baseline or extended, Huffman
// coded) and its first scan interleaves all of its components.
bool single_scan_sequential(std::span<const std::uint8_t> bytes) {
  std::size_t at = 2;  // after the start of image
  int components = 0;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return false;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker's, so the segment ends at + 2 +
    // length. Checking that here lets the code below read the segment without passing the end of
    // the file.
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length < 2 || at + 2 + length > bytes.size()) return false;
    const std::uint8_t* segment = bytes.data() + at + 4;  // after the length
    if (marker == 0xC0 || marker == 0xC1) {
      // A second frame header ends the walk. The component count is the sixth byte after the
      // length, so a length of 8 is the least that holds it.
      if (components || length < 8) return false;
      components = segment[5];
    } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      return false;  // progressive, lossless or arithmetic coded
    } else if (marker == 0xDA) {
      // The first scan settles the answer, so nothing after it is looked at. A scan that comes
      // before any frame header fails, as components is still 0.
      return components > 0 && length >= 3 && segment[0] == components;
    } else if (marker == 0xD9) {
      return false;
    }
    at += 2 + length;
  }
  return false;
}

// The smallest of 1/8, 1/4, 1/2 that keeps the margin, as its denominator.
int reduction_for(int width, int height, WantedSize wanted) {
  // Tried from the strongest reduction down, with sides rounded up. For 8000x6000 and a wanted
  // 320x200 the floor is 960x600, and an eighth gives 1000x750, so 8 is returned; for a wanted
  // 1000x750 the floor is 3000x2250, which only a half (4000x3000) meets.
  for (int denominator : {8, 4, 2}) {
    const int w = (width + denominator - 1) / denominator;
    const int h = (height + denominator - 1) / denominator;
    if (w >= kReducedMargin * wanted.width && h >= kReducedMargin * wanted.height)
      return denominator;
  }
  return 1;
}

struct TjFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

std::optional<DecodedPicture> decode_jpeg_reduced(std::span<const std::uint8_t> bytes, int width,
                                                  int height, WantedSize wanted,
                                                  std::size_t memory) {
  if (wanted.width <= 0 || wanted.height <= 0 || width <= 0 || height <= 0) return std::nullopt;
  const int denominator = reduction_for(width, height, wanted);
  if (denominator == 1 || !single_scan_sequential(bytes)) return std::nullopt;
  std::unique_ptr<void, TjFree> handle(tjInitDecompress());
  if (!handle) return std::nullopt;
  int header_width = 0, header_height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                          &header_width, &header_height, &subsampling, &colourspace) != 0 ||
      header_width != width || header_height != height)
    return std::nullopt;
  const tjscalingfactor scale{1, denominator};
  DecodedPicture picture;
  picture.width = TJSCALED(width, scale);
  picture.height = TJSCALED(height, scale);
  picture.channels = 3;
  picture.photo_width = width;
  picture.photo_height = height;
  const std::size_t size = std::size_t(picture.width) * std::size_t(picture.height) * 3;
  // Checked before the buffer is allocated; it bounds the pixels alone, not what the library
  // allocates for itself.
  if (size > memory) return std::nullopt;
  picture.pixels.resize(size);
  // A pitch of 0 means rows packed without padding, which is what size was computed for. The flag
  // turns a warning into a failure, so a damaged file yields nothing instead of a partly wrong
  // picture.
  if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                    picture.pixels.data(), picture.width, 0, picture.height, TJPF_RGB,
                    TJFLAG_STOPONWARNING) != 0)
    return std::nullopt;
  return picture;
}

}  // namespace picture
