/*
 * Walks a PNG chunk by chunk using the declared lengths, copying everything but the empty IDAT
 * chunks; neither CRCs nor pixel data are examined. The declared size is read separately, from
 * fixed offsets in the header.
 */
#include "tools/picture/png_guard.h"

#include <algorithm>
#include <array>

namespace picture {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkFrame = 12;  // length, type and CRC around the data

// PNG numbers are big-endian: 00 00 01 40 gives 320. Widening before the shift keeps a top byte of
// 0x80 or more out of the sign bit of an int.
std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

bool is_empty_idat(const std::uint8_t* chunk) {
  return be32(chunk) == 0 && std::equal(chunk + 4, chunk + 8, "IDAT");
}

}  // namespace

std::optional<std::vector<std::uint8_t>> without_empty_idat_chunks(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
    return std::nullopt;
  std::vector<std::uint8_t> kept(bytes.begin(), bytes.begin() + kSignature.size());
  bool dropped = false;
  std::size_t at = kSignature.size();
  // The position never passes the end, so this unsigned subtraction cannot wrap.
  while (bytes.size() - at >= kChunkFrame) {
    std::uint32_t length = be32(&bytes[at]);
    // A length that runs past the end is cut to the bytes there are. The size is still at least
    // 12, so the walk always advances.
    std::size_t size = std::min<std::size_t>(kChunkFrame + length, bytes.size() - at);
    if (is_empty_idat(&bytes[at]))
      dropped = true;
    else
      kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  if (!dropped) return std::nullopt;
  kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());  // a torn last chunk
  return kept;
}

std::optional<PngSize> png_declared_size(std::span<const std::uint8_t> bytes) {
  // The signature, then IHDR's length and name, then its width and height.
  if (bytes.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return std::nullopt;
  return PngSize{be32(&bytes[16]), be32(&bytes[20])};
}

}  // namespace picture
