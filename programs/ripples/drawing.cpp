// The per-frame pass over the 64000 pixels: integers only.
#include "programs/ripples/ripples.h"
#include "support/pcx.h"

namespace ripples {

void draw_ripples() {
  State& s = state();
  // Everything the pass touches, addressable at once for the whole frame.
  const std::uint8_t* picture = support::block_bytes(s.picture, support::kPictureBytes);
  const std::uint8_t* distances = support::segment_bytes(s.distance_table, kDistanceTableBytes);
  std::uint8_t* screen = support::segment_bytes(s.screen_buffer, support::kScreenBytes);
  const std::int16_t* wave = s.wave_table.data();

  std::uint8_t* out = screen;
  for (int y = 0; y < support::kScreenHeight; ++y) {
    const int oy = y < 100 ? 100 - y : y - 100;
    const std::uint8_t* distance_row = distances + 2 * oy * kDistanceColumns;
    for (int x = 0; x < support::kScreenWidth; ++x) {
      const int ox = x < 160 ? 160 - x : x - 160;
      const int d = distance_row[2 * ox] | distance_row[2 * ox + 1] << 8;
      int r = y + wave[d];
      // The picture wraps vertically; the shifts are far smaller than 200.
      if (r < 0) {
        r += 200;
        if (r > 199) r -= 200;
      } else if (r > 199) {
        r -= 200;
      }
      *out++ = picture[r * support::kScreenWidth + x];
    }
  }
}

}  // namespace ripples
