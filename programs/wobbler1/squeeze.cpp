// A line squeezed between its margins, in each form. Each writes every byte
// of its line exactly once (margin + samples + margin = the line's length),
// so neither buffer needs clearing.
#include "programs/wobbler1/squeeze.h"

#include <cmath>
#include <cstring>

#include "programs/wobbler1/plan.h"
#include "programs/wobbler1/wobbler1.h"
#include "support/cpu.h"
#include "support/pcx.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace wobbler1 {

namespace {

// Where the next output byte goes; moves on by its stride after each byte.
class Cursor {
 public:
  Cursor(std::uint8_t* at, std::ptrdiff_t stride) : at_(at), stride_(stride) {}
  void put(std::uint8_t value) {
    *at_ = value;
    at_ += stride_;
  }
  void blank(int count) {
    for (int i = 0; i < count; ++i) put(0);
  }

 private:
  std::uint8_t* at_;
  std::ptrdiff_t stride_;
};

// The stated rounding, by the library; InlineRound (plan.h) is the same
// inline.
struct LibraryRound {
  Real operator()(Real pos) const { return std::round(pos); }
};

// The stated loop with the given rounding; the form for any line the tables
// do not cover. The stride is a constant for the program's two (rows and
// columns), so that a place becomes an address with a shift and an add.
template <std::ptrdiff_t kStride, typename Round>
void squeeze_stepping(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                      int length, int first_margin, int second_margin) {
  const std::ptrdiff_t step = kStride ? kStride : stride;
  const int count = length - first_margin - second_margin;
  Cursor out(to, step);
  out.blank(first_margin);
  for_each_place(length, count, Round{}, [&](int place) { out.put(from[place * step]); });
  out.blank(second_margin);
}

template <typename Round>
void squeeze_line_stepping(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                           int length, int first_margin, int second_margin) {
  if (stride == 1)
    squeeze_stepping<1, Round>(from, to, stride, length, first_margin, second_margin);
  else if (stride == support::kScreenWidth)
    squeeze_stepping<support::kScreenWidth, Round>(from, to, stride, length, first_margin,
                                                   second_margin);
  else
    squeeze_stepping<0, Round>(from, to, stride, length, first_margin, second_margin);
}

// Samples through the plan's places, one at a time. The stride is a
// constant here for the program's two (rows and columns), so that a place
// becomes an address with a shift and an add.
template <std::ptrdiff_t kStride>
void squeeze_by_places(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                       int first_margin, int second_margin, const Plan& plan) {
  const std::ptrdiff_t step = kStride ? kStride : stride;
  for (int i = 0; i < first_margin; ++i, to += step) *to = 0;
  for (const std::uint16_t place : plan.places) {
    *to = from[place * step];
    to += step;
  }
  for (int i = 0; i < second_margin; ++i, to += step) *to = 0;
}

// A column through the plan's offsets.
void squeeze_column_by_offsets(const std::uint8_t* from, std::uint8_t* to, int first_margin,
                               int second_margin, const Plan& plan) {
  constexpr std::ptrdiff_t kStride = support::kScreenWidth;
  for (int i = 0; i < first_margin; ++i, to += kStride) *to = 0;
  for (const std::uint16_t offset : plan.column_offsets) {
    *to = from[offset];
    to += kStride;
  }
  for (int i = 0; i < second_margin; ++i, to += kStride) *to = 0;
}

void squeeze_line_by_places(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                            int first_margin, int second_margin, const Plan& plan) {
  if (stride == support::kScreenWidth && !plan.column_offsets.empty())
    squeeze_column_by_offsets(from, to, first_margin, second_margin, plan);
  else if (stride == 1)
    squeeze_by_places<1>(from, to, stride, first_margin, second_margin, plan);
  else if (stride == support::kScreenWidth)
    squeeze_by_places<support::kScreenWidth>(from, to, stride, first_margin, second_margin, plan);
  else
    squeeze_by_places<0>(from, to, stride, first_margin, second_margin, plan);
}

}  // namespace

void squeeze_line_reference(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                            int length, int first_margin, int second_margin) {
  squeeze_line_stepping<LibraryRound>(from, to, stride, length, first_margin, second_margin);
}

void squeeze_line_portable(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                           int length, int first_margin, int second_margin) {
  if (const Plan* plan = plan_for_line(length, first_margin, second_margin))
    squeeze_line_by_places(from, to, stride, first_margin, second_margin, *plan);
  else
    squeeze_line_stepping<InlineRound>(from, to, stride, length, first_margin, second_margin);
}

#if defined(__x86_64__)

namespace {

// A row (stride 1) through the plan's groups.
[[gnu::target("avx2")]] void squeeze_row_by_groups(const std::uint8_t* from, std::uint8_t* to,
                                                    int first_margin, int second_margin,
                                                    const Plan& plan) {
  const int count = static_cast<int>(plan.places.size());
  std::memset(to, 0, static_cast<std::size_t>(first_margin));
  std::uint8_t* samples = to + first_margin;
  for (int g = 0; g < static_cast<int>(plan.groups.size()); ++g) {
    const SampleGroup& group = plan.groups[g];
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + group.base));
    const __m128i picked =
        _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(group.pick)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(samples + group_start(g, count)), picked);
  }
  std::memset(samples + count, 0, static_cast<std::size_t>(second_margin));
}

}  // namespace

[[gnu::target("avx2")]] void squeeze_line_avx2(const std::uint8_t* from, std::uint8_t* to,
                                                std::ptrdiff_t stride, int length,
                                                int first_margin, int second_margin) {
  const Plan* plan = stride == 1 ? plan_for_line(length, first_margin, second_margin) : nullptr;
  if (plan)
    squeeze_row_by_groups(from, to, first_margin, second_margin, *plan);
  else
    squeeze_line_portable(from, to, stride, length, first_margin, second_margin);
}

#else

void squeeze_line_avx2(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                       int length, int first_margin, int second_margin) {
  squeeze_line_portable(from, to, stride, length, first_margin, second_margin);
}

#endif

void squeeze_line(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride, int length,
                  int first_margin, int second_margin) {
  if (support::cpu_has_avx2())
    squeeze_line_avx2(from, to, stride, length, first_margin, second_margin);
  else
    squeeze_line_portable(from, to, stride, length, first_margin, second_margin);
}

void squeeze_row(State& s, int y) {
  squeeze_line(support::block_bytes(s.run, s.picture, support::kPictureBytes) + y * 320,
               support::segment_bytes(s.run, s.squeeze_buffer, support::kScreenBytes) + y * 320, 1,
               320, s.left_margin[y], s.right_margin[y]);
}

void squeeze_column(State& s, int x) {
  squeeze_line(support::segment_bytes(s.run, s.squeeze_buffer, support::kScreenBytes) + x,
               support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes) + x, 320, 200,
               s.top_margin[x], s.bottom_margin[x]);
}

void squeeze_columns(State& s) {
  squeeze_columns(support::segment_bytes(s.run, s.squeeze_buffer, support::kScreenBytes),
                  support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes),
                  s.top_margin.data(), s.bottom_margin.data());
}

}  // namespace wobbler1
