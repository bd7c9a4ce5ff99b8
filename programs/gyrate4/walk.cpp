#include "programs/gyrate4/walk.h"

#include <cstring>

#include "machine/hardware.h"
#include "support/cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gyrate4 {

namespace {

constexpr int kWidth = pc::kScreenWidth;
constexpr int kHeight = pc::kScreenHeight;

// The frame is drawn in vertical strips, each from top to bottom. Along a
// row that runs down the texture's columns (angle 1) every pixel is on a
// new texture row; a strip keeps the texture rows its pixels visit few
// enough to stay in the first-level cache from one row to the next, at any
// angle. Within a strip, a block of rows has all its indices formed before
// its texels are fetched, so the fetches never wait on the index stores.
constexpr int kStripWidth = 64;
constexpr int kBlockRows = 8;
static_assert(kWidth % kStripWidth == 0 && kHeight % kBlockRows == 0);
static_assert(kStripWidth % 16 == 0, "the index and fetch steps take 16 pixels at a time");

inline std::uint16_t add16(std::uint16_t a, std::int16_t b) {
  return static_cast<std::uint16_t>(a + static_cast<std::uint16_t>(b));
}

// Texel index of (u, v): high byte of v, then high byte of u.
inline std::uint16_t texel_index(std::uint16_t u, std::uint16_t v) {
  return static_cast<std::uint16_t>((v & 0xFF00u) | (u >> 8));
}

// k * step modulo 65536 for k = 0..319: where each pixel of a row lies
// relative to the row's start.
struct RowOffsets {
  alignas(32) std::uint16_t u[kWidth];
  alignas(32) std::uint16_t v[kWidth];
  explicit RowOffsets(const Steps& s) {
    std::uint16_t du = 0, dv = 0;
    for (int k = 0; k < kWidth; ++k) {
      u[k] = du;
      v[k] = dv;
      du = add16(du, s.du_pixel);
      dv = add16(dv, s.dv_pixel);
    }
  }
};

// The texel indices of one block: kBlockRows rows of one strip.
struct BlockIndices {
  alignas(32) std::uint16_t row[kBlockRows][kStripWidth];
};

// Four indices in one 64-bit load; index i of the four.
inline std::uint64_t four_indices(const std::uint16_t* index) {
  std::uint64_t four;
  std::memcpy(&four, index, sizeof four);
  return four;
}
inline std::uint16_t index_of(std::uint64_t four, int i) {
  return static_cast<std::uint16_t>(four >> (16 * i));
}

// The strip-and-block walk. Kernel::form_indices(offsets, x0, row_u, row_v,
// index) writes the indices of the strip's kStripWidth pixels from column x0
// of a row starting at (row_u, row_v); Kernel::fetch(texture, index, out)
// writes their texels.
template <typename Kernel>
[[gnu::always_inline]] inline void walk_in_strips(const std::uint8_t* texture, std::uint8_t* screen,
                                                  std::uint16_t row_u, std::uint16_t row_v,
                                                  const Steps steps) {
  const RowOffsets offsets(steps);
  BlockIndices index;
  for (int x0 = 0; x0 < kWidth; x0 += kStripWidth) {
    std::uint16_t u = row_u, v = row_v;
    std::uint8_t* out = screen + x0;
    for (int r0 = 0; r0 < kHeight; r0 += kBlockRows) {
      for (int r = 0; r < kBlockRows; ++r) {
        Kernel::form_indices(offsets, x0, u, v, index.row[r]);
        u = add16(u, steps.du_row);
        v = add16(v, steps.dv_row);
      }
      for (int r = 0; r < kBlockRows; ++r) {
        Kernel::fetch(texture, index.row[r], out);
        out += kWidth;
      }
    }
  }
}

// Plain C++: the compiler vectorises the index loop in 16-bit lanes; one
// texel load and one byte store per pixel.
struct PortableKernel {
  static void form_indices(const RowOffsets& offsets, int x0, std::uint16_t row_u,
                           std::uint16_t row_v, std::uint16_t* index) {
    for (int k = 0; k < kStripWidth; ++k)
      index[k] = texel_index(static_cast<std::uint16_t>(row_u + offsets.u[x0 + k]),
                             static_cast<std::uint16_t>(row_v + offsets.v[x0 + k]));
  }
  static void fetch(const std::uint8_t* texture, const std::uint16_t* index, std::uint8_t* out) {
#pragma GCC unroll 4
    for (int k = 0; k < kStripWidth; k += 4) {
      const std::uint64_t four = four_indices(index + k);
      for (int i = 0; i < 4; ++i) out[k + i] = texture[index_of(four, i)];
    }
  }
};

}  // namespace

void walk_frame_reference(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                          std::uint16_t row_v, const Steps steps) {
  for (int row = 0; row < kHeight; ++row) {
    std::uint16_t u = row_u, v = row_v;
    for (int k = 0; k < kWidth; ++k) {
      const std::uint16_t index = texel_index(u, v);
      u = add16(u, steps.du_pixel);
      *screen++ = texture[index];
      v = add16(v, steps.dv_pixel);
    }
    row_u = add16(row_u, steps.du_row);
    row_v = add16(row_v, steps.dv_row);
  }
}

void walk_frame_portable(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                         std::uint16_t row_v, const Steps steps) {
  walk_in_strips<PortableKernel>(texture, screen, row_u, row_v, steps);
}

#if defined(__x86_64__)

namespace {

// 16 indices at a time in 16-bit lanes; the texels are inserted straight
// from memory into vector lanes, so 16 pixels cost one store instead of 16
// byte stores (the byte stores were the limit). Two registers take turns so
// the inserts of one do not wait on the other's.
struct Avx2Kernel {
  [[gnu::target("avx2")]] static inline void form_indices(
      const RowOffsets& offsets, int x0, std::uint16_t row_u, std::uint16_t row_v,
      std::uint16_t* index) {
    const __m256i high_byte = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i ru = _mm256_set1_epi16(static_cast<short>(row_u));
    const __m256i rv = _mm256_set1_epi16(static_cast<short>(row_v));
    for (int k = 0; k < kStripWidth; k += 16) {
      const __m256i u = _mm256_add_epi16(
          ru, _mm256_load_si256(reinterpret_cast<const __m256i*>(offsets.u + x0 + k)));
      const __m256i v = _mm256_add_epi16(
          rv, _mm256_load_si256(reinterpret_cast<const __m256i*>(offsets.v + x0 + k)));
      const __m256i i = _mm256_or_si256(_mm256_and_si256(v, high_byte), _mm256_srli_epi16(u, 8));
      _mm256_store_si256(reinterpret_cast<__m256i*>(index + k), i);
    }
  }

  // Lanes first..first + 3 of x from the four indices in one 64-bit word.
  template <int first>
  [[gnu::target("avx2")]] static inline __m128i insert_four(
      __m128i x, const std::uint8_t* texture, std::uint64_t four) {
    x = _mm_insert_epi8(x, texture[index_of(four, 0)], first);
    x = _mm_insert_epi8(x, texture[index_of(four, 1)], first + 1);
    x = _mm_insert_epi8(x, texture[index_of(four, 2)], first + 2);
    return _mm_insert_epi8(x, texture[index_of(four, 3)], first + 3);
  }

  // 16 pixels by lane inserts.
  [[gnu::target("avx2")]] static inline void fetch_sixteen(
      const std::uint8_t* texture, const std::uint16_t* index, std::uint8_t* out) {
    __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();
    even = insert_four<0>(even, texture, four_indices(index));
    odd = insert_four<4>(odd, texture, four_indices(index + 4));
    even = insert_four<8>(even, texture, four_indices(index + 8));
    odd = insert_four<12>(odd, texture, four_indices(index + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(even, odd));
  }

  [[gnu::target("avx2")]] static inline void fetch(
      const std::uint8_t* texture, const std::uint16_t* index, std::uint8_t* out) {
    for (int k = 0; k < kStripWidth; k += 16) fetch_sixteen(texture, index + k, out + k);
  }
};

// Where a row runs along the texture's rows, 16 pixels often take their
// texels from within 32 bytes of the texture: then one 32-byte window and
// two byte shuffles deliver all 16 (the upright frame the animation starts
// with takes this way throughout). Any other 16 go by lane inserts.
struct Avx2WindowKernel : Avx2Kernel {
  // Whether a run of 16 pixels can lie within 32 texels of one texture row.
  static bool suits(const Steps& s) {
    const int du = s.du_pixel < 0 ? -s.du_pixel : s.du_pixel;
    const int dv = s.dv_pixel < 0 ? -s.dv_pixel : s.dv_pixel;
    return 15 * dv < 256 && 15 * du < 31 * 256;
  }

  // The 16 pixels from their window of the texture; false (nothing written)
  // where their indices span more than 32 bytes.
  [[gnu::target("avx2")]] static inline bool fetch_window(
      const std::uint8_t* texture, const std::uint16_t* index, std::uint8_t* out) {
    const __m256i all = _mm256_load_si256(reinterpret_cast<const __m256i*>(index));
    const __m128i lo = _mm256_castsi256_si128(all), hi = _mm256_extracti128_si256(all, 1);
    const int least = _mm_cvtsi128_si32(_mm_minpos_epu16(_mm_min_epu16(lo, hi))) & 0xFFFF;
    const __m128i inverted_most =
        _mm_minpos_epu16(_mm_xor_si128(_mm_max_epu16(lo, hi), _mm_set1_epi16(-1)));
    const int most = ~_mm_cvtsi128_si32(inverted_most) & 0xFFFF;
    if (most - least >= 32) return false;
    const int base = least < 0x10000 - 32 ? least : 0x10000 - 32;  // the window stays inside
    const __m128i from_base = _mm_set1_epi16(static_cast<short>(base));
    const __m128i at = _mm_packus_epi16(_mm_sub_epi16(lo, from_base), _mm_sub_epi16(hi, from_base));
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texture + base));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texture + base + 16));
    // A shuffle reads the low four bits of each byte of `at`; bytes 16..31
    // are the second half's.
    const __m128i in_second = _mm_cmpgt_epi8(at, _mm_set1_epi8(15));
    const __m128i texels =
        _mm_blendv_epi8(_mm_shuffle_epi8(first, at), _mm_shuffle_epi8(second, at), in_second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), texels);
    return true;
  }

  [[gnu::target("avx2")]] static inline void fetch(
      const std::uint8_t* texture, const std::uint16_t* index, std::uint8_t* out) {
    for (int k = 0; k < kStripWidth; k += 16)
      if (!fetch_window(texture, index + k, out + k)) fetch_sixteen(texture, index + k, out + k);
  }
};

}  // namespace

// Flattened: the walk and the kernel's steps are all inlined into this one
// AVX2 function.
[[gnu::target("avx2"), gnu::flatten]] void walk_frame_avx2(const std::uint8_t* texture,
                                                           std::uint8_t* screen,
                                                           std::uint16_t row_u,
                                                           std::uint16_t row_v,
                                                           const Steps steps) {
  if (Avx2WindowKernel::suits(steps))
    walk_in_strips<Avx2WindowKernel>(texture, screen, row_u, row_v, steps);
  else
    walk_in_strips<Avx2Kernel>(texture, screen, row_u, row_v, steps);
}

#else

void walk_frame_avx2(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                     std::uint16_t row_v, const Steps steps) {
  walk_frame_portable(texture, screen, row_u, row_v, steps);
}

#endif

bool avx2_available() { return support::cpu_has_avx2(); }

void walk_frame(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                std::uint16_t row_v, const Steps steps) {
  if (avx2_available())
    walk_frame_avx2(texture, screen, row_u, row_v, steps);
  else
    walk_frame_portable(texture, screen, row_u, row_v, steps);
}

}  // namespace gyrate4
