// The column pass: every column squeezed between its margins as a row is. A
// band of columns is turned on its side, each turned column squeezed as a
// row and the band turned back, all of it in the first-level cache.
#include <algorithm>

#include "programs/wobbler1/plan.h"
#include "programs/wobbler1/squeeze.h"
#include "programs/wobbler1/transpose.h"
#include "support/cpu.h"
#include "support/pcx.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "programs/wobbler1/transpose_avx2.h"
#endif

namespace wobbler1 {

namespace {
constexpr int kWidth = support::kScreenWidth, kHeight = support::kScreenHeight;
}  // namespace

void squeeze_columns_portable(const std::uint8_t* from, std::uint8_t* to, const std::int16_t* top,
                              const std::int16_t* bottom) {
  constexpr int kBand = 8;  // columns turned at a time: both bands stay in the first-level cache
  alignas(16) std::uint8_t turned[kBand * kHeight], squeezed[kBand * kHeight];
  for (int x = 0; x < kWidth; x += kBand) {
    transpose(from + x, kWidth, turned, kHeight, kHeight, kBand);
    for (int i = 0; i < kBand; ++i)
      squeeze_line_portable(turned + i * kHeight, squeezed + i * kHeight, 1, kHeight, top[x + i],
                            bottom[x + i]);
    transpose(squeezed, kHeight, to + x, kWidth, kBand, kHeight);
  }
}

#if defined(__x86_64__)

namespace {

// 64 columns a band, a whole cache line of each row, so that every line of
// either picture passes through the first-level cache once; the turning goes
// 32 rows by 16 bytes at a time. A column on its side is 200 bytes; its row
// in the band's buffers is 208.
constexpr int kBand = 64;
constexpr int kTurnedStride = 208;
constexpr int kTileRows = 32, kTileBytes = 16;
static_assert(kWidth % kBand == 0 && kBand % kTileRows == 0 && kHeight >= kTileRows);

// 16 bytes at `first` in the low half, 16 at `second` in the high half.
[[gnu::target("avx2")]] inline __m256i two_windows(const std::uint8_t* first,
                                                   const std::uint8_t* second) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

// The margins the fast form takes, those every frame has; others are
// stepped column by column.
constexpr int kMostMargin = 40;

// One wide group's 32 samples of a turned column, to `samples`.
[[gnu::target("avx2")]] inline void squeeze_group(const std::uint8_t* from, const WidePick& pick,
                                                  std::uint32_t bases, std::uint8_t* samples) {
  const auto window = [&](int quarter) { return from + ((bases >> (8 * quarter)) & 0xFF); };
  const __m256i picks = _mm256_load_si256(reinterpret_cast<const __m256i*>(pick.pick));
  const __m256i first_eights = _mm256_shuffle_epi8(two_windows(window(0), window(2)), picks);
  const __m256i second_eights = _mm256_shuffle_epi8(two_windows(window(1), window(3)), picks);
  // Each half's first 8 bytes from the first, its last 8 from the second.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples),
                      _mm256_blend_epi32(first_eights, second_eights, 0b11001100));
}

// A turned column of `kHeight` bytes squeezed as a row, 32 samples a time
// through the plan's wide groups. The first and last 40 bytes, where the
// margins lie, are blanked first (a fixed count of stores, no branch on the
// margins); the samples are written over them after.
[[gnu::target("avx2")]] void squeeze_turned(const std::uint8_t* from, std::uint8_t* to,
                                            int first_margin, const Plan& plan) {
  const __m256i zero = _mm256_setzero_si256();
  for (const int at : {0, kMostMargin - 32, kHeight - kMostMargin, kHeight - 32})
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at), zero);
  const WidePick* picks = plan.wide_picks.data();
  const std::uint32_t* bases = plan.wide_bases.data();
  const int count = static_cast<int>(plan.places.size());
  std::uint8_t* const samples = to + first_margin;
  const int last = wide_groups(count) - 1;
  for (int g = 0; g < last; ++g) squeeze_group(from, picks[g], bases[g], samples + g * kWideGroup);
  squeeze_group(from, picks[last], bases[last], samples + wide_start(last, count));
}

}  // namespace

[[gnu::target("avx2")]] void squeeze_columns_avx2(const std::uint8_t* from, std::uint8_t* to,
                                                   const std::int16_t* top,
                                                   const std::int16_t* bottom) {
  alignas(32) std::uint8_t turned[kBand * kTurnedStride], squeezed[kBand * kTurnedStride];
  const PlanTable& plan_table = column_plans();
  for (int x = 0; x < kWidth; x += kBand) {
    // Margins within 0..kMostMargin (a negative one is a large unsigned),
    // asked of the whole band with no branch; each then has a plan.
    bool planned = true;
    for (int i = 0; i < kBand; ++i)
      planned &= (static_cast<std::uint16_t>(top[x + i]) <= kMostMargin) &
                 (static_cast<std::uint16_t>(bottom[x + i]) <= kMostMargin);
    if (!planned) {  // margins no frame has: each column stepped on its own
      for (int i = 0; i < kBand; ++i)
        squeeze_line_portable(from + x + i, to + x + i, kWidth, kHeight, top[x + i], bottom[x + i]);
      continue;
    }
    // The last tile each way starts a tile before the end, overlapping the
    // one before it: the bytes written twice are the same both times.
    for (int part = 0; part < kBand; part += kTileBytes)
      for (int r = 0; r < kHeight; r += kTileRows) {
        const int r0 = std::min(r, kHeight - kTileRows);
        transpose_32x16_avx2<kWidth, kTurnedStride>(from + r0 * kWidth + x + part,
                                                    turned + part * kTurnedStride + r0);
      }
    for (int i = 0; i < kBand; ++i)
      squeeze_turned(turned + i * kTurnedStride, squeezed + i * kTurnedStride, top[x + i],
                     *plan_table.plan(top[x + i], bottom[x + i]));
    for (int part = 0; part < kBand; part += kTileRows)
      for (int y = 0; y < kHeight; y += kTileBytes) {
        const int y0 = std::min(y, kHeight - kTileBytes);
        transpose_32x16_avx2<kTurnedStride, kWidth>(squeezed + part * kTurnedStride + y0,
                                                    to + y0 * kWidth + x + part);
      }
  }
}

#else

void squeeze_columns_avx2(const std::uint8_t* from, std::uint8_t* to, const std::int16_t* top,
                          const std::int16_t* bottom) {
  squeeze_columns_portable(from, to, top, bottom);
}

#endif

void squeeze_columns(const std::uint8_t* from, std::uint8_t* to, const std::int16_t* top,
                     const std::int16_t* bottom) {
  if (support::cpu_has_avx2())
    squeeze_columns_avx2(from, to, top, bottom);
  else
    squeeze_columns_portable(from, to, top, bottom);
}

}  // namespace wobbler1
