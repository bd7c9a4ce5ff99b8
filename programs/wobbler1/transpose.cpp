// 8 x 8 blocks of bytes turned in registers: three rounds of interleaving
// take eight rows of eight bytes to eight columns.
#include "programs/wobbler1/transpose.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wobbler1 {

namespace {

#if defined(__SSE2__)

__m128i load8(const std::uint8_t* at) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
}
void store8(std::uint8_t* at, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(at), v); }

void transpose_block(const std::uint8_t* from, int from_stride, std::uint8_t* to, int to_stride) {
  // Bytes of rows 0 and 1 side by side, and so on; then pairs of pairs; then fours.
  const __m128i a = _mm_unpacklo_epi8(load8(from), load8(from + from_stride));
  const __m128i b = _mm_unpacklo_epi8(load8(from + 2 * from_stride), load8(from + 3 * from_stride));
  const __m128i c = _mm_unpacklo_epi8(load8(from + 4 * from_stride), load8(from + 5 * from_stride));
  const __m128i d = _mm_unpacklo_epi8(load8(from + 6 * from_stride), load8(from + 7 * from_stride));
  const __m128i ab_lo = _mm_unpacklo_epi16(a, b), ab_hi = _mm_unpackhi_epi16(a, b);
  const __m128i cd_lo = _mm_unpacklo_epi16(c, d), cd_hi = _mm_unpackhi_epi16(c, d);
  const __m128i columns[4] = {_mm_unpacklo_epi32(ab_lo, cd_lo), _mm_unpackhi_epi32(ab_lo, cd_lo),
                              _mm_unpacklo_epi32(ab_hi, cd_hi), _mm_unpackhi_epi32(ab_hi, cd_hi)};
  for (int i = 0; i < 4; ++i) {
    store8(to + (2 * i) * to_stride, columns[i]);
    store8(to + (2 * i + 1) * to_stride, _mm_unpackhi_epi64(columns[i], columns[i]));
  }
}

#else

void transpose_block(const std::uint8_t* from, int from_stride, std::uint8_t* to, int to_stride) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) to[c * to_stride + r] = from[r * from_stride + c];
}

#endif

}  // namespace

void transpose(const std::uint8_t* from, int from_stride, std::uint8_t* to, int to_stride,
               int rows, int columns) {
  for (int r = 0; r < rows; r += 8)
    for (int c = 0; c < columns; c += 8)
      transpose_block(from + r * from_stride + c, from_stride, to + c * to_stride + r, to_stride);
}

}  // namespace wobbler1
