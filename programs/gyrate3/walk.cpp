#include "programs/gyrate3/walk.h"

namespace gyrate3 {

namespace {

// 32-bit two's-complement addition (the registers wrap; C++ signed overflow
// must not happen).
inline std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// One step along u or v: add, then bring the sum back into [0, period). A
// step is always shorter than a period, so one correction each way does it.
//
// Each pixel's u feeds the next pixel's fetch, so the corrections stay out
// of line as branches that are almost never taken; the empty asm keeps the
// compiler from turning them into conditional moves, which would lengthen
// that chain on every pixel.
inline std::int32_t step_and_wrap(std::int32_t value, std::int32_t step, std::int32_t period) {
  value = add32(value, step);
  if (value < 0) [[unlikely]] {
    value = add32(value, period);
    asm("" : "+r"(value));
  }
  if (value >= period) [[unlikely]] {
    value = add32(value, -period);
    asm("" : "+r"(value));
  }
  return value;
}

// A start outside the picture is brought inside as every later coordinate is.
inline std::int32_t wrap_start(std::int32_t value, std::int32_t period) {
  return step_and_wrap(value, 0, period);
}

}  // namespace

void walk_frame(const std::uint8_t* picture, std::uint8_t* screen, std::int32_t u, std::int32_t v,
                const std::int32_t du_pixel, const std::int32_t dv_pixel, const std::int32_t du_row,
                const std::int32_t dv_row) {
  u = wrap_start(u, kPeriodU);
  v = wrap_start(v, kPeriodV);
  for (int row = 0; row < 200; ++row) {
    const std::int32_t row_u = u, row_v = v;
    for (int x = 0; x < 320; ++x) {
      // row * 64 + row * 256 + column: u and v stay inside the picture, so
      // the index never passes 63999 and needs no 16-bit truncation. The
      // row's part depends on v alone and is formed beside u's chain.
      const std::uint32_t row_index = static_cast<std::uint32_t>(v) >> 16;
      const std::uint8_t* line = picture + (row_index << 6) + (row_index << 8);
      const std::uint32_t column = static_cast<std::uint32_t>(u) >> 16;
      // The low byte of u is replaced by the pixel read, then the step is
      // added. Or-ing c into a cleared byte is adding it, so the step is
      // added first, while the fetch is under way, and c last.
      const std::int32_t cleared_and_stepped = add32(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(u) & 0xFFFFFF00u), du_pixel);
      const std::uint8_t c = line[column];
      *screen++ = c;
      u = step_and_wrap(cleared_and_stepped, c, kPeriodU);
      v = step_and_wrap(v, dv_pixel, kPeriodV);
    }
    u = step_and_wrap(row_u, du_row, kPeriodU);
    v = step_and_wrap(row_v, dv_row, kPeriodV);
  }
}

}  // namespace gyrate3
