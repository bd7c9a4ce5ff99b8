// One frame's corners and 16.16 steps, and the walk over the picture.
#include "programs/gyrate2/gyrate2.h"

#include "support/pcx.h"

namespace gyrate2 {

void frame_geometry(State& s) {
  const int a = s.angle;
  const int b = (s.angle + 64) % 256;
  // The left edge follows the angle itself, the top edge a quarter turn on.
  s.bottom_left_x = (s.cos_table[a] * s.side_length) / 256 + s.origin_x;
  s.bottom_left_y = s.origin_y - (s.sin_table[a] * s.side_length) / 256;
  s.top_right_x = (s.cos_table[b] * s.top_length) / 256 + s.origin_x;
  s.top_right_y = s.origin_y - (s.sin_table[b] * s.top_length) / 256;
  s.du_pixel = ((s.top_right_x - s.origin_x) * kOne) / 320;
  s.dv_pixel = ((s.top_right_y - s.origin_y) * kOne) / 320;
  s.du_row = ((s.bottom_left_x - s.origin_x) * kOne) / 200;
  s.dv_row = ((s.bottom_left_y - s.origin_y) * kOne) / 200;
}

void draw_frame(State& s) {
  s.write_position = 0;
  s.row_u = s.origin_x * kOne;
  s.row_v = s.origin_y * kOne;
  for (int row = 0; row < 200; ++row) {
    draw_row(s);
    s.row_u += s.du_row;
    s.row_v += s.dv_row;
    wrap_horizontal(s.row_u);
    wrap_vertical(s.row_v);
  }
}

// Each pixel: c := picture[row_offset[v >> 16] + (u >> 16)]; the low 8 bits
// of u are replaced by c; u += du_pixel, v += dv_pixel; then the wraps.
//
// Done literally, each pixel's address waits for the previous pixel's read.
// But u's low byte is always the pixel just read, and it reaches the upper
// bits only as the carry out of c + (du_pixel's low byte). So the loop keeps
// u without its low byte (u_high) and, while this pixel's carry is not yet
// known, reads the next pixel at both places u can reach: without the carry
// and with it. The carry then picks one read and one position. The pixels
// drawn are exactly those of the literal form; the reads no longer queue.
namespace {
// The whole-pixel part of a wrapped (so non-negative) 16.16 coordinate.
inline std::uint32_t whole(std::int32_t value) { return static_cast<std::uint32_t>(value) >> 16; }
}  // namespace

void draw_row(State& s) {
  const std::uint8_t* picture = support::block_bytes(s.run, s.picture, support::kPictureBytes);
  std::uint8_t* out = support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes) +
                      s.write_position;
  std::int32_t u_high = s.row_u & ~0xFF;
  std::int32_t v = s.row_v;
  std::uint8_t c = picture[s.row_offset[whole(v)] + whole(u_high)];
  for (int i = 0; i < 320; ++i) {
    *out++ = c;
    // u := (u_high | c) + du_pixel, without its new low byte: one of two.
    std::int32_t no_carry = u_high + (s.du_pixel & ~0xFF);
    std::int32_t carry = u_high + (s.du_pixel & ~0xFF) + 0x100;
    // Both edges of the horizontal wrap are multiples of 256, so wrapping
    // u without its low byte gives the wrapped u without its low byte.
    wrap_horizontal(no_carry);
    wrap_horizontal(carry);
    v += s.dv_pixel;
    wrap_vertical(v);
    const std::uint8_t* row = picture + s.row_offset[whole(v)];
    std::uint8_t next_no_carry = row[whole(no_carry)];
    std::uint8_t next_carry = row[whole(carry)];
    bool carries = c + (s.du_pixel & 0xFF) > 0xFF;
    u_high = carries ? carry : no_carry;
    c = carries ? next_carry : next_no_carry;
  }
  s.write_position = static_cast<std::uint16_t>(s.write_position + 320);
}

}  // namespace gyrate2
