#pragma once
// The 8.8 walk of gyrate4 over a 256x256 texture. Coordinates are 16-bit:
// the high byte is the texel, the low byte its fraction, and every addition
// wraps modulo 65536, which is the tiling. Pixel k of row r shows the texel
// at u = row_u + r * du_row + k * du_pixel, v = row_v + r * dv_row + k *
// dv_pixel, so the 320 pixels of a row are independent of one another.

#include <cstdint>

namespace gyrate4 {

// The four 8.8 steps of one frame (signed 16-bit).
struct Steps {
  std::int16_t du_pixel, dv_pixel, du_row, dv_row;
  friend bool operator==(const Steps&, const Steps&) = default;
};

// 200 rows of 320 pixels from texture (65536 bytes) into screen (64000),
// starting at (row_u, row_v). Picks the fastest form this processor runs;
// every form gives the same bytes.
void walk_frame(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                std::uint16_t row_v, Steps steps);

// The forms themselves, for tests and benchmarks. walk_frame_reference is
// the walk exactly as stated, one pixel step after another; the others
// compute the same indices in bulk. walk_frame_avx2 may only run where
// avx2_available() is true.
void walk_frame_reference(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                          std::uint16_t row_v, Steps steps);
void walk_frame_portable(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                         std::uint16_t row_v, Steps steps);
void walk_frame_avx2(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                     std::uint16_t row_v, Steps steps);
bool avx2_available();

}  // namespace gyrate4
