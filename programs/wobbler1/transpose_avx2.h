#pragma once
// 32 rows of 16 bytes turned on their side into 16 rows of 32 bytes, in
// 32-byte registers; only where the processor has AVX2. Inline, with both
// strides constants, for the column pass's bands; the loops unrolled so
// that the arrays of registers stay in registers.

#include <cstdint>
#include <immintrin.h>

namespace wobbler1 {

// Sixteen 32-byte registers, each half turned on its own: four rounds
// interleave bytes, then pairs, fours and eights of them, each round taking
// registers in pairs. After them, column c of the 16 low halves is the low
// half of columns[c], and column c of the high halves its high half.
[[gnu::target("avx2")]] inline void turn_halves(const __m256i (&rows)[16], __m256i (&columns)[16]) {
  __m256i pairs[16], fours[16], eights[16];
  // pairs[j] and pairs[8 + j]: rows 2j and 2j + 1, bytes 0..7 and 8..15.
  #pragma GCC unroll 16
  for (int j = 0; j < 8; ++j) {
    pairs[j] = _mm256_unpacklo_epi8(rows[2 * j], rows[2 * j + 1]);
    pairs[8 + j] = _mm256_unpackhi_epi8(rows[2 * j], rows[2 * j + 1]);
  }
  // fours[4q + m]: rows 4m..4m + 3, bytes 4q..4q + 3.
  #pragma GCC unroll 16
  for (int h = 0; h < 2; ++h)
    #pragma GCC unroll 16
    for (int m = 0; m < 4; ++m) {
      const __m256i a = pairs[8 * h + 2 * m], b = pairs[8 * h + 2 * m + 1];
      fours[8 * h + m] = _mm256_unpacklo_epi16(a, b);
      fours[8 * h + 4 + m] = _mm256_unpackhi_epi16(a, b);
    }
  // eights[2p + n]: rows 8n..8n + 7, bytes 2p and 2p + 1.
  #pragma GCC unroll 16
  for (int q = 0; q < 4; ++q)
    #pragma GCC unroll 16
    for (int n = 0; n < 2; ++n) {
      const __m256i a = fours[4 * q + 2 * n], b = fours[4 * q + 2 * n + 1];
      eights[4 * q + n] = _mm256_unpacklo_epi32(a, b);
      eights[4 * q + 2 + n] = _mm256_unpackhi_epi32(a, b);
    }
  // columns[c]: rows 0..15, byte c.
  #pragma GCC unroll 16
  for (int p = 0; p < 8; ++p) {
    columns[2 * p] = _mm256_unpacklo_epi64(eights[2 * p], eights[2 * p + 1]);
    columns[2 * p + 1] = _mm256_unpackhi_epi64(eights[2 * p], eights[2 * p + 1]);
  }
}

// 32 rows of 16 bytes into 16 rows of 32: rows r and r + 16 side by side in
// register r, so that each turned row comes out whole.
template <int from_stride, int to_stride>
[[gnu::target("avx2")]] inline void transpose_32x16_avx2(const std::uint8_t* from,
                                                          std::uint8_t* to) {
  __m256i rows[16], columns[16];
  #pragma GCC unroll 16
  for (int r = 0; r < 16; ++r)
    rows[r] = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + r * from_stride))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + (r + 16) * from_stride)), 1);
  turn_halves(rows, columns);
  #pragma GCC unroll 16
  for (int c = 0; c < 16; ++c)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + c * to_stride), columns[c]);
}

}  // namespace wobbler1
