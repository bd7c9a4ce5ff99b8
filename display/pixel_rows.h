#pragma once
// Writing rows of 32-bit pixels into a window surface: a copy, or a blend of
// two rows byte by byte. Each comes in two forms that store the same bytes:
//
//  - plain stores, which go through the cache;
//  - streaming stores, which pass it by. A window surface is read next by
//    the display server, in another process on another core, and is too big
//    to stay in our cache until the next frame: plain stores would first
//    fetch every line of it from there or from memory, only to overwrite it.
//
// After streaming stores, finish_streaming() must run before anyone else
// reads the pixels.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>  // SSE2: part of every x86-64 CPU
#endif

namespace display::pixel_rows {

// Whether the streaming forms stream here (SSE2, which every x86-64 CPU
// has); elsewhere they are the plain forms.
#if defined(__SSE2__)
inline constexpr bool streaming_stores = true;
#else
inline constexpr bool streaming_stores = false;
#endif

// For rows built run by run, left to right: count copies of value at dst,
// written four at a time, so up to kFillOvershoot pixels past the run may be
// written too (the next run, or a column written after, covers them; the
// row needs that much room at its end).
inline constexpr int kFillOvershoot = 3;
inline void fill_overshooting(std::uint32_t* dst, std::uint32_t value, int count) {
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  for (int i = 0; i < count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
#else
  for (int i = 0; i < count; ++i) dst[i] = value;
#endif
}

// The four colours at src, each k times in a row at dst: 4k pixels, and for
// k other than 3 and 4 up to kFillOvershoot more (as fill_overshooting).
// streamed (k 3 or 4): by streaming stores, dst on a 16-byte boundary.
template <int k, bool streamed = false>
inline void repeat_four(std::uint32_t* dst, const std::uint32_t* src) {
#if defined(__SSE2__)
  static_assert(!streamed || k == 3 || k == 4);
  if constexpr (k == 3 || k == 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    auto* out = reinterpret_cast<__m128i*>(dst);
    auto store = [](__m128i* at, __m128i v) {
      if constexpr (streamed)
        _mm_stream_si128(at, v);
      else
        _mm_storeu_si128(at, v);
    };
    if constexpr (k == 3) {
      store(out, _mm_shuffle_epi32(c, _MM_SHUFFLE(1, 0, 0, 0)));
      store(out + 1, _mm_shuffle_epi32(c, _MM_SHUFFLE(2, 2, 1, 1)));
      store(out + 2, _mm_shuffle_epi32(c, _MM_SHUFFLE(3, 3, 3, 2)));
    } else {
      store(out, _mm_shuffle_epi32(c, _MM_SHUFFLE(0, 0, 0, 0)));
      store(out + 1, _mm_shuffle_epi32(c, _MM_SHUFFLE(1, 1, 1, 1)));
      store(out + 2, _mm_shuffle_epi32(c, _MM_SHUFFLE(2, 2, 2, 2)));
      store(out + 3, _mm_shuffle_epi32(c, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    return;
  }
#endif
  for (int j = 0; j < 4; ++j) fill_overshooting(dst + j * k, src[j], k);
}

// Each of count colours at src k times in a row at dst (count a multiple
// of 4, k 3 or 4), by streaming stores where dst is on a 16-byte boundary;
// false, with nothing written, where it is not.
template <int k>
inline bool stream_repeat(std::uint32_t* dst, const std::uint32_t* src, int count) {
  static_assert(k == 3 || k == 4);
  if (reinterpret_cast<std::uintptr_t>(dst) & 15) return false;
  for (int x = 0; x < count; x += 4) repeat_four<k, streaming_stores>(dst + k * x, src + x);
  return true;
}


// One pixel of the blend below: each byte (a * weight + b * (256 - weight))
// >> 8, two channels at a time in the 0x00FF00FF lanes (a lane's sum is at
// most 255 * 256, so it never spills into the next).
inline std::uint32_t blend_pixel(std::uint32_t a, std::uint32_t b, int weight) {
  const std::uint32_t wa = static_cast<std::uint32_t>(weight);
  const std::uint32_t wb = 256 - wa;
  std::uint32_t low = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 8) & 0x00FF00FFu;
  std::uint32_t high = (((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb) & 0xFF00FF00u;
  return low | high;
}

// dst[i] = src[i] for i < count.
void copy(std::uint32_t* dst, const std::uint32_t* src, int count);
void stream_copy(std::uint32_t* dst, const std::uint32_t* src, int count);

// Each byte of dst[i] is (a * weight + b * (256 - weight)) >> 8 of the same
// bytes of a[i] and b[i]; weight 0..256.
void blend(std::uint32_t* dst, const std::uint32_t* a, const std::uint32_t* b, int count,
           int weight);
void stream_blend(std::uint32_t* dst, const std::uint32_t* a, const std::uint32_t* b, int count,
                  int weight);

// Makes every streaming store so far visible to other cores and processes.
void finish_streaming();

}  // namespace display::pixel_rows
