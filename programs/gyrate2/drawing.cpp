// One frame's corners and 16.16 steps, and the walk over the picture.
#include "programs/gyrate2/gyrate2.h"

namespace gyrate2 {

void frame_geometry() {
  State& s = state();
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

void draw_frame() {
  State& s = state();
  s.write_position = 0;
  s.row_u = s.origin_x * kOne;
  s.row_v = s.origin_y * kOne;
  for (int row = 0; row < 200; ++row) {
    draw_row();
    s.row_u += s.du_row;
    s.row_v += s.dv_row;
    wrap_horizontal(s.row_u);
    wrap_vertical(s.row_v);
  }
}

// Each pixel: c := picture[row_offset[v >> 16] + (u >> 16)]; the low 8 bits
// of u are replaced by c; u += du_pixel, v += dv_pixel; then the wraps.
//
// The loop keeps u as u_high, u without its low byte, because that byte is
// always the pixel just read and reaches the whole-pixel bits only as the
// carry out of c + (du_pixel's low byte). Taking that carry as a branch,
// which the processor predicts well over a picture's smooth regions, lets
// the next pixel's address go ahead without waiting for this pixel's read.
// The pixels drawn are exactly those of the plain form.
void draw_row() {
  State& s = state();
  const std::uint8_t* picture = support::block_bytes(s.picture, 64000);
  std::uint8_t* out = support::segment_bytes(s.screen_buffer, support::kScreenBytes) +
                      s.write_position;
  std::int32_t u_high = s.row_u & ~0xFF;
  std::int32_t v = s.row_v;
  for (int i = 0; i < 320; ++i) {
    std::uint8_t c = picture[s.row_offset[v >> 16] + (u_high >> 16)];
    *out++ = c;
    // u := (u_high | c) + du_pixel, without its new low byte.
    u_high += s.du_pixel & ~0xFF;
    if (c + (s.du_pixel & 0xFF) > 0xFF) {
      u_high += 0x100;
      asm("" : "+r"(u_high));  // keeps the carry a branch, not a data dependence
    }
    v += s.dv_pixel;
    // Both edges of the horizontal wrap are multiples of 256: wrapping u_high
    // gives the wrapped u without its low byte.
    wrap_horizontal(u_high);
    wrap_vertical(v);
  }
  s.write_position = static_cast<std::uint16_t>(s.write_position + 320);
}

}  // namespace gyrate2
