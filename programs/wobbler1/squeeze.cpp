// The two resampling passes. Each writes every byte of its target exactly
// once (margin + samples + margin = the row's or column's length), so
// neither buffer needs clearing.
#include <cmath>

#include "programs/wobbler1/wobbler1.h"
#include "support/pcx.h"

namespace wobbler1 {

namespace {
// Where the next output byte goes; moves on by its stride after each byte.
class Cursor {
 public:
  Cursor(std::uint8_t* buffer, std::uint32_t start, std::uint32_t stride)
      : buffer_(buffer), at_(start), stride_(stride) {}
  void put(std::uint8_t value) {
    buffer_[at_] = value;
    at_ += stride_;
  }
  void blank(int count) {
    for (int i = 0; i < count; ++i) put(0);
  }

 private:
  std::uint8_t* buffer_;
  std::uint32_t at_;
  std::uint32_t stride_;
};

// Halves round away from zero.
int nearest(Real pos) { return static_cast<int>(std::round(pos)); }
}  // namespace

void squeeze_row(int y) {
  State& s = state();
  const std::uint8_t* picture = support::block_bytes(s.picture, support::kPictureBytes);
  const int left = s.left_margin[y];
  const int last = 319 - s.right_margin[y];
  const int width = last - left + 1;
  const Real step = 320.0 / Real(width);
  Real pos = 0.0;
  Cursor out(support::segment_bytes(s.squeeze_buffer, support::kScreenBytes),
             static_cast<std::uint32_t>(y * 320), 1);
  out.blank(left);
  for (int k = 0; k < width; ++k) {
    out.put(picture[y * 320 + nearest(pos)]);
    pos = pos + step;  // accumulated by repeated addition, never recomputed from k
  }
  out.blank(s.right_margin[y]);
}

void squeeze_column(int x) {
  State& s = state();
  const std::uint8_t* squeezed = support::segment_bytes(s.squeeze_buffer, support::kScreenBytes);
  const int top = s.top_margin[x];
  const int last = 199 - s.bottom_margin[x];
  const int height = last - top + 1;
  const Real step = 200.0 / Real(height);
  Real pos = 0.0;
  Cursor out(support::segment_bytes(s.screen_buffer, support::kScreenBytes),
             static_cast<std::uint32_t>(x), 320);
  out.blank(top);
  for (int k = 0; k < height; ++k) {
    out.put(squeezed[nearest(pos) * 320 + x]);
    pos = pos + step;
  }
  out.blank(s.bottom_margin[x]);
}

}  // namespace wobbler1
