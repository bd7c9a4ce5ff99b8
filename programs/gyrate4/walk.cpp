#include "programs/gyrate4/walk.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gyrate4 {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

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

// The row's texels by their indices, four indices to one 64-bit load, then
// one texel load and one byte store each: all the work left once the
// indices are formed in bulk.
inline void fetch_row(const std::uint8_t* texture, const std::uint16_t* index, std::uint8_t* out) {
#pragma GCC unroll 4
  for (int k = 0; k < kWidth; k += 4) {
    std::uint64_t four;
    std::memcpy(&four, index + k, sizeof four);
    out[k] = texture[four & 0xFFFF];
    out[k + 1] = texture[(four >> 16) & 0xFFFF];
    out[k + 2] = texture[(four >> 32) & 0xFFFF];
    out[k + 3] = texture[four >> 48];
  }
}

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
  const RowOffsets offsets(steps);
  alignas(32) std::uint16_t index[kWidth];
  for (int row = 0; row < kHeight; ++row) {
    for (int k = 0; k < kWidth; ++k)  // plain 16-bit lanes: the compiler vectorises this
      index[k] = texel_index(static_cast<std::uint16_t>(row_u + offsets.u[k]),
                             static_cast<std::uint16_t>(row_v + offsets.v[k]));
    fetch_row(texture, index, screen);
    screen += kWidth;
    row_u = add16(row_u, steps.du_row);
    row_v = add16(row_v, steps.dv_row);
  }
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) void walk_frame_avx2(const std::uint8_t* texture,
                                                     std::uint8_t* screen, std::uint16_t row_u,
                                                     std::uint16_t row_v, const Steps steps) {
  const RowOffsets offsets(steps);
  alignas(32) std::uint16_t index[kWidth];
  const __m256i high_byte = _mm256_set1_epi16(static_cast<short>(0xFF00));
  for (int row = 0; row < kHeight; ++row) {
    const __m256i ru = _mm256_set1_epi16(static_cast<short>(row_u));
    const __m256i rv = _mm256_set1_epi16(static_cast<short>(row_v));
    for (int k = 0; k < kWidth; k += 16) {
      const __m256i u = _mm256_add_epi16(
          ru, _mm256_load_si256(reinterpret_cast<const __m256i*>(offsets.u + k)));
      const __m256i v = _mm256_add_epi16(
          rv, _mm256_load_si256(reinterpret_cast<const __m256i*>(offsets.v + k)));
      const __m256i i = _mm256_or_si256(_mm256_and_si256(v, high_byte), _mm256_srli_epi16(u, 8));
      _mm256_store_si256(reinterpret_cast<__m256i*>(index + k), i);
    }
    fetch_row(texture, index, screen);
    screen += kWidth;
    row_u = add16(row_u, steps.du_row);
    row_v = add16(row_v, steps.dv_row);
  }
}

bool avx2_available() { return __builtin_cpu_supports("avx2"); }

#else

void walk_frame_avx2(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                     std::uint16_t row_v, const Steps steps) {
  walk_frame_portable(texture, screen, row_u, row_v, steps);
}

bool avx2_available() { return false; }

#endif

void walk_frame(const std::uint8_t* texture, std::uint8_t* screen, std::uint16_t row_u,
                std::uint16_t row_v, const Steps steps) {
  static const bool use_avx2 = avx2_available();
  if (use_avx2)
    walk_frame_avx2(texture, screen, row_u, row_v, steps);
  else
    walk_frame_portable(texture, screen, row_u, row_v, steps);
}

}  // namespace gyrate4
