// One frame's geometry, and drawing it pixel by pixel in Real coordinates.
#include "programs/gyrate1/gyrate1.h"

#include <cmath>

#include "support/pcx.h"

namespace gyrate1 {

void frame_geometry(State& s) {
  const int a = s.angle;
  const int b = (s.angle + 64) % 256;
  // The left edge follows the angle itself, the top edge a quarter turn on.
  s.bottom_left_x = (s.cos_table[a] * s.side_length) / 256 + s.origin_x;
  s.bottom_left_y = s.origin_y - (s.sin_table[a] * s.side_length) / 256;
  s.top_right_x = (s.cos_table[b] * s.top_length) / 256 + s.origin_x;
  s.top_right_y = s.origin_y - (s.sin_table[b] * s.top_length) / 256;
  s.du_pixel = Real(s.top_right_x - s.origin_x) / 320.0;
  s.dv_pixel = Real(s.top_right_y - s.origin_y) / 320.0;
  s.du_row = Real(s.bottom_left_x - s.origin_x) / 200.0;
  s.dv_row = Real(s.bottom_left_y - s.origin_y) / 200.0;
}

void draw_frame(State& s, std::int32_t x0, std::int32_t y0) {
  s.write_position = 0;
  s.row_u = Real(x0);
  s.row_v = Real(y0);
  for (int row = 0; row < 200; ++row) {
    // Each row starts at a whole picture pixel; the fractions carry on.
    draw_row(s, static_cast<std::int32_t>(std::trunc(s.row_u)),
             static_cast<std::int32_t>(std::trunc(s.row_v)));
    s.row_u = s.row_u + s.du_row;
    s.row_v = s.row_v + s.dv_row;
    edge_wrap(s.row_u, 319.0);
    edge_wrap(s.row_v, 199.0);
  }
}

void draw_row(State& s, std::int32_t x, std::int32_t y) {
  const std::uint8_t* picture = support::block_bytes(s.run, s.picture, support::kPictureBytes);
  std::uint8_t* screen = support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes);
  Real u = Real(x);
  Real v = Real(y);
  for (int i = 0; i < 320; ++i) {
    // The wraps keep u in 0..319 and v in 0..199: the index stays inside the picture.
    std::int32_t index = static_cast<std::int32_t>(std::trunc(u)) +
                         static_cast<std::int32_t>(std::trunc(v)) * 320;
    screen[s.write_position] = picture[index];
    s.write_position = static_cast<std::uint16_t>(s.write_position + 1);
    u = u + s.du_pixel;
    v = v + s.dv_pixel;
    edge_wrap(u, 319.0);
    edge_wrap(v, 199.0);
  }
}

}  // namespace gyrate1
