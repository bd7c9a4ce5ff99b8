/*
 * Builds the PNG by hand, with no image or compression library. write_png puts a filter byte
 * before each row, wraps the rows in a zlib stream of stored blocks, and writes that between the
 * header and end chunks, using png_crc for each chunk's checksum. frame_rgb turns an indexed frame
 * into the RGB bytes write_png takes.
 */
#pragma once
// Writes an RGB picture as a PNG (stored, uncompressed deflate), so a test
// whose frame does not match can leave the actual frame beside the reference
// for a person to look at.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The inversion on entry undoes the one on return, so a long input can be summed in pieces by
// passing each result on as crc.
inline std::uint32_t png_crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, which applies the
    // polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// rgb: width * height * 3 bytes, top row first.
inline void write_png(const std::filesystem::path& path, int width, int height,
                      const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgb.begin() + std::ptrdiff_t{y} * width * 3,
               rgb.begin() + std::ptrdiff_t{y + 1} * width * 3);
  }
  // The zlib header: deflate with a 32K window. The two bytes read as one number, 0x7801, must be
  // a multiple of 31.
  std::vector<std::uint8_t> z{0x78, 0x01};
  // A stored block holds at most 65535 bytes, its length being 16 bits. A 320x200 picture gives
  // 200 * 961 = 192200 bytes, so blocks of 65535, 65535 and 61130. The at == 0 test lets empty
  // data still produce the one final block a deflate stream needs.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    // The length goes low byte first, then its complement in the same order; a decoder rejects the
    // block if the two disagree.
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (last) break;
  }
  // Adler-32 covers the uncompressed bytes, filter bytes included, and is stored high byte first,
  // unlike the block lengths.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  for (int s = 24; s >= 0; s -= 8) z.push_back(static_cast<std::uint8_t>(adler >> s));

  std::ofstream out(path, std::ios::binary);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.write(reinterpret_cast<const char*>(signature), sizeof signature);
  // The length counts the data alone, but the CRC covers the type as well, so both are joined in
  // body first. type must have four characters.
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    const std::uint32_t crc = png_crc(body.data(), body.size());
    const std::uint8_t len[] = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    const std::uint8_t crc_bytes[] = {
        static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
        static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    out.write(reinterpret_cast<const char*>(len), 4);
    out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    out.write(reinterpret_cast<const char*>(crc_bytes), 4);
  };
  const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  const std::vector<std::uint8_t> ihdr{
      static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
      static_cast<std::uint8_t>(w >> 8),  static_cast<std::uint8_t>(w),
      static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
      static_cast<std::uint8_t>(h >> 8),  static_cast<std::uint8_t>(h),
      8, 2, 0, 0, 0};  // 8-bit RGB
  // IHDR has to come first and IEND, which is empty, last.
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
}

// An indexed frame through a palette of 6-bit DAC values, as the screen shows it.
inline std::vector<std::uint8_t> frame_rgb(const std::uint8_t* pixels, std::size_t count,
                                           const std::uint8_t* dac) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      // A pixel can be any byte, so dac must hold 768 bytes.
      const std::uint8_t v = dac[pixels[i] * 3 + c] & 63;
      // Copying the top two bits into the bottom stretches 0..63 over the full 0..255: 63 gives
      // 252 | 3 = 255, and 32 gives 128 | 2 = 130.
      rgb.push_back(static_cast<std::uint8_t>((v << 2) | (v >> 4)));
    }
  return rgb;
}

}  // namespace testing_support
