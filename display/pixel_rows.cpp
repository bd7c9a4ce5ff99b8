/*
 * Copies or blends one row of 32-bit pixels; without SSE2 the streaming functions simply forward
 * to the plain ones. With it, a streaming row goes in three parts: single pixels until dst is
 * aligned, then blocks of sixteen and of four, then at most three left over. Every part uses the
 * same arithmetic, so the bytes do not depend on where dst happens to be aligned. The row
 * functions do not fence, which leaves finish_streaming() to the caller after its last row.
 */
#include "display/pixel_rows.h"

#include <cstddef>
#include <cstring>

namespace display::pixel_rows {

void copy(std::uint32_t* dst, const std::uint32_t* src, int count) {
  // A negative count would turn into a huge size_t, so it is dropped here along with zero.
  if (count > 0) std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof *dst);
}

void blend(std::uint32_t* dst32, const std::uint32_t* a32, const std::uint32_t* b32, int count,
           int weight) {
  // Channel by channel in 16-bit arithmetic, which the compiler vectorises:
  // a * wa + b * wb is at most 255 * 256, so it never overflows.
  const auto* __restrict a = reinterpret_cast<const std::uint8_t*>(a32);
  const auto* __restrict b = reinterpret_cast<const std::uint8_t*>(b32);
  // __restrict promises that dst overlaps neither source row.
  auto* __restrict out = reinterpret_cast<std::uint8_t*>(dst32);
  const auto wa = static_cast<std::uint16_t>(weight);
  // The weights sum to 256, so weight 256 gives exactly a and weight 0 exactly b. With weight 64,
  // bytes 200 and 100 give (12800 + 19200) >> 8 = 125.
  const auto wb = static_cast<std::uint16_t>(256 - weight);
  for (int i = 0; i < count * 4; ++i)
    out[i] = static_cast<std::uint8_t>(
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(a[i] * wa) +
                                   static_cast<std::uint16_t>(b[i] * wb)) >> 8);
}

#if defined(__SSE2__)

namespace {
// Pixels up to dst's next 16-byte boundary: the streaming stores below need it.
inline int pixels_to_boundary(const std::uint32_t* dst, int count) {
  // Assumes dst is 4-byte aligned. An address ending in 8 is 2 pixels past a boundary, so 2 more
  // reach the next; a shorter row ends first.
  auto misaligned = static_cast<int>((reinterpret_cast<std::uintptr_t>(dst) & 15) / 4);
  int head = misaligned ? 4 - misaligned : 0;
  return head < count ? head : count;
}

// Unaligned, because the head aligns dst only; the sources may sit anywhere.
inline __m128i load(const std::uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(std::uint32_t* p, __m128i v) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
}

// Four pixels of the blend: bytes widened to 16 bits, weighted, narrowed.
inline __m128i blend4(__m128i a, __m128i b, __m128i wa, __m128i wb) {
  const __m128i zero = _mm_setzero_si128();
  __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa),
                              _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
  __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
  // The pack saturates signed words, but after the shift each is at most 255, so nothing is
  // clamped.
  return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}
}  // namespace

void stream_copy(std::uint32_t* dst, const std::uint32_t* src, int count) {
  int i = pixels_to_boundary(dst, count);
  copy(dst, src, i);
  // A whole cache line (16 pixels) a step: the stores then fill the CPU's
  // write-combining buffers line by line.
  for (; i + 16 <= count; i += 16) {
    __m128i v0 = load(src + i), v1 = load(src + i + 4), v2 = load(src + i + 8),
            v3 = load(src + i + 12);
    store(dst + i, v0);
    store(dst + i + 4, v1);
    store(dst + i + 8, v2);
    store(dst + i + 12, v3);
  }
  for (; i + 4 <= count; i += 4) store(dst + i, load(src + i));
  copy(dst + i, src + i, count - i);
}

void stream_blend(std::uint32_t* dst, const std::uint32_t* a, const std::uint32_t* b, int count,
                  int weight) {
  int head = pixels_to_boundary(dst, count);
  for (int i = 0; i < head; ++i) dst[i] = blend_pixel(a[i], b[i], weight);
  const __m128i va = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i vb = _mm_set1_epi16(static_cast<short>(256 - weight));
  int i = head;
  for (; i + 16 <= count; i += 16) {
    __m128i v0 = blend4(load(a + i), load(b + i), va, vb);
    __m128i v1 = blend4(load(a + i + 4), load(b + i + 4), va, vb);
    __m128i v2 = blend4(load(a + i + 8), load(b + i + 8), va, vb);
    __m128i v3 = blend4(load(a + i + 12), load(b + i + 12), va, vb);
    store(dst + i, v0);
    store(dst + i + 4, v1);
    store(dst + i + 8, v2);
    store(dst + i + 12, v3);
  }
  for (; i + 4 <= count; i += 4) store(dst + i, blend4(load(a + i), load(b + i), va, vb));
  for (; i < count; ++i) dst[i] = blend_pixel(a[i], b[i], weight);
}

// Streaming stores are weakly ordered; the fence puts them ahead of any store that follows, such
// as one announcing the frame.
void finish_streaming() { _mm_sfence(); }

#else  // no streaming stores: the plain forms

void stream_copy(std::uint32_t* dst, const std::uint32_t* src, int count) {
  copy(dst, src, count);
}

void stream_blend(std::uint32_t* dst, const std::uint32_t* a, const std::uint32_t* b, int count,
                  int weight) {
  blend(dst, a, b, count, weight);
}

void finish_streaming() {}

#endif

}  // namespace display::pixel_rows
