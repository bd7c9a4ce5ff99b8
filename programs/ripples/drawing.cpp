// The per-frame pass over the 64000 pixels: integers only.
#include <bit>
#include <cstring>

#include "programs/ripples/ripples.h"
#include "support/pcx.h"

namespace ripples {

namespace {
// The machine's words are stored low byte first, as the host's are: one load.
static_assert(std::endian::native == std::endian::little);
std::uint16_t word(const std::uint8_t* at) {
  std::uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
}  // namespace

void draw_ripples() {
  State& s = state();
  // Everything the pass touches, addressable at once for the whole frame.
  const std::uint8_t* picture = support::block_bytes(s.picture, support::kPictureBytes);
  const std::uint8_t* distances = support::segment_bytes(s.distance_table, kDistanceTableBytes);
  const std::int16_t* wave = s.wave_table.data();
  std::uint8_t* out = support::segment_bytes(s.screen_buffer, support::kScreenBytes);

  for (int y = 0; y < support::kScreenHeight; ++y) {
    const int oy = y < 100 ? 100 - y : y - 100;
    const std::uint8_t* distance_row = distances + 2 * oy * kDistanceColumns;
    // One pixel: the picture pixel of its column, shifted by the wave at its
    // distance, the picture wrapping vertically (the shifts are far smaller
    // than 200, so one correction is enough).
    auto pixel = [&](int x, int ox) {
      int r = y + wave[word(distance_row + 2 * ox)];
      if (r < 0) {
        r += 200;
        if (r > 199) r -= 200;
      } else if (r > 199) {
        r -= 200;
      }
      *out++ = picture[r * support::kScreenWidth + x];
    };
    // ox = |x - 160|, from each half's own side.
    for (int x = 0; x < 160; ++x) pixel(x, 160 - x);
    for (int x = 160; x < support::kScreenWidth; ++x) pixel(x, x - 160);
  }
}

}  // namespace ripples
