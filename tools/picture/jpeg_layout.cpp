/*
 * Walks a JPEG's marker segments from the start of image to its first scan, letting the one frame
 * header on the way fill the layout, and gives up with nothing on anything malformed or of another
 * kind. The byte count is then worked out from that layout alone. It divides by the sampling
 * factors, so it relies on the 1 to 4 range checked while the frame was read.
 */
#include "tools/picture/jpeg_layout.h"

#include <algorithm>

namespace picture {

namespace {

constexpr std::uint8_t kSequentialFrame = 0xC0, kExtendedFrame = 0xC1, kProgressiveFrame = 0xC2,
                       kHuffmanTables = 0xC4, kArithmeticTables = 0xCC, kStartOfScan = 0xDA,
                       kEndOfImage = 0xD9;

// A frame of another kind: lossless, hierarchical or arithmetic coded.
bool other_frame(std::uint8_t marker) {
  // The two table markers lie inside the range of frame markers and have to be let through as
  // ordinary segments.
  return marker >= 0xC3 && marker <= 0xCF && marker != kHuffmanTables && marker != kArithmeticTables;
}

// The frame header's body (after its length): precision, height, width,
// then each component's id, sampling factors and quantisation table.
bool read_frame(const std::uint8_t* body, std::size_t size, JpegLayout& layout) {
  // Six bytes must be there before the fixed fields are read; the three for each component are
  // checked once their count is known.
  if (size < 6 || body[0] != 8) return false;
  layout.height = body[1] << 8 | body[2];
  layout.width = body[3] << 8 | body[4];
  layout.components = body[5];
  if (layout.width < 1 || layout.height < 1 || layout.components < 1 || layout.components > 4 ||
      size < 6 + 3 * std::size_t(layout.components))
    return false;
  for (int i = 0; i < layout.components; ++i) {
    const std::uint8_t factors = body[6 + 3 * i + 1];
    JpegLayout::Sampling& s = layout.sampling[std::size_t(i)];
    // One byte holds both factors: 0x21 is 2 across and 1 down.
    s.horizontal = factors >> 4;
    s.vertical = factors & 15;
    if (s.horizontal < 1 || s.horizontal > 4 || s.vertical < 1 || s.vertical > 4) return false;
  }
  return true;
}

std::size_t ceil_div(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

}  // namespace

std::optional<JpegLayout> jpeg_layout(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;  // after the start of image
  JpegLayout layout;
  bool framed = false;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[at + 1];
    // Steps one byte only, since the next 0xFF may be the one that starts the marker.
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      at += 2;
      continue;
    }
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    // The length counts its own two bytes, so a smaller one would make size wrap round.
    if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
    const std::uint8_t* body = bytes.data() + at + 4;
    const std::size_t size = length - 2;
    if (marker == kSequentialFrame || marker == kExtendedFrame || marker == kProgressiveFrame) {
      // A second frame would overwrite the layout already read, so it ends the walk.
      if (framed || !read_frame(body, size, layout)) return std::nullopt;
      framed = true;
      layout.progressive = marker == kProgressiveFrame;
    } else if (other_frame(marker) || marker == kEndOfImage) {
      return std::nullopt;
    } else if (marker == kStartOfScan) {
      if (!framed || size < 1) return std::nullopt;
      // A scan's body starts with its number of components.
      layout.first_scan_has_all = !layout.progressive && body[0] == layout.components;
      return layout;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::size_t whole_coefficient_bytes(const JpegLayout& layout) {
  if (!layout.progressive && layout.first_scan_has_all) return 0;
  constexpr std::size_t kBlockBytes = 64 * sizeof(std::int16_t);
  int widest = 1, tallest = 1;
  for (int i = 0; i < layout.components; ++i) {
    widest = std::max(widest, layout.sampling[std::size_t(i)].horizontal);
    tallest = std::max(tallest, layout.sampling[std::size_t(i)].vertical);
  }
  std::size_t bytes = 0;
  for (int i = 0; i < layout.components; ++i) {
    const auto [h, v] = layout.sampling[std::size_t(i)];
    // A component's blocks across and down, as libjpeg-turbo counts them,
    // then rounded up to a whole number of its sampling units.
    const std::size_t across = ceil_div(std::size_t(layout.width) * std::size_t(h), 8 * std::size_t(widest));
    const std::size_t down = ceil_div(std::size_t(layout.height) * std::size_t(v), 8 * std::size_t(tallest));
    // For 100x100 with factors 2x2, 1x1 and 1x1, the first component's 13 blocks each way become
    // 14, the others have 7: 196 + 49 + 49 blocks, 37632 bytes.
    bytes += ceil_div(across, std::size_t(h)) * std::size_t(h) * ceil_div(down, std::size_t(v)) * std::size_t(v) *
             kBlockBytes;
  }
  return bytes;
}

}  // namespace picture
