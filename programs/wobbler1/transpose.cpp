// Blocks of bytes turned in registers: rounds of interleaving take eight
// rows of eight bytes to eight columns (16 rows of 32 bytes to 32 columns
// with AVX2).
#include "programs/wobbler1/transpose.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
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

#if defined(__x86_64__)

// Each half of a 32-byte register is turned on its own: the 16 rows' first
// 16 bytes in the low halves, their last 16 in the high halves. Four rounds
// interleave bytes, then pairs, fours and eights of them, each round taking
// registers in pairs; after the last, register c holds column c of the low
// halves in its low half and column c + 16 in its high half.
[[gnu::target("avx2")]] void transpose_16x32_avx2(const std::uint8_t* from, int from_stride,
                                                   std::uint8_t* to, int to_stride) {
  __m256i rows[16], pairs[16], fours[16], eights[16];
  for (int r = 0; r < 16; ++r)
    rows[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + r * from_stride));
  // pairs[j] and pairs[8 + j]: rows 2j and 2j + 1, bytes 0..7 and 8..15.
  for (int j = 0; j < 8; ++j) {
    pairs[j] = _mm256_unpacklo_epi8(rows[2 * j], rows[2 * j + 1]);
    pairs[8 + j] = _mm256_unpackhi_epi8(rows[2 * j], rows[2 * j + 1]);
  }
  // fours[4q + m]: rows 4m..4m + 3, bytes 4q..4q + 3.
  for (int h = 0; h < 2; ++h)
    for (int m = 0; m < 4; ++m) {
      const __m256i a = pairs[8 * h + 2 * m], b = pairs[8 * h + 2 * m + 1];
      fours[8 * h + m] = _mm256_unpacklo_epi16(a, b);
      fours[8 * h + 4 + m] = _mm256_unpackhi_epi16(a, b);
    }
  // eights[2p + n]: rows 8n..8n + 7, bytes 2p and 2p + 1.
  for (int q = 0; q < 4; ++q)
    for (int n = 0; n < 2; ++n) {
      const __m256i a = fours[4 * q + 2 * n], b = fours[4 * q + 2 * n + 1];
      eights[4 * q + n] = _mm256_unpacklo_epi32(a, b);
      eights[4 * q + 2 + n] = _mm256_unpackhi_epi32(a, b);
    }
  for (int p = 0; p < 8; ++p)
    for (int hi = 0; hi < 2; ++hi) {
      const int c = 2 * p + hi;
      const __m256i column = hi ? _mm256_unpackhi_epi64(eights[2 * p], eights[2 * p + 1])
                                : _mm256_unpacklo_epi64(eights[2 * p], eights[2 * p + 1]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + c * to_stride),
                       _mm256_castsi256_si128(column));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (c + 16) * to_stride),
                       _mm256_extracti128_si256(column, 1));
    }
}

#else

void transpose_16x32_avx2(const std::uint8_t* from, int from_stride, std::uint8_t* to,
                          int to_stride) {
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 32; ++c) to[c * to_stride + r] = from[r * from_stride + c];
}

#endif

}  // namespace wobbler1
