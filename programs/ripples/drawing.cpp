// The per-frame pass over the 64000 pixels: integers only.
#include "programs/ripples/drawing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "programs/ripples/ripples.h"
#include "support/cpu.h"
#include "support/pcx.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ripples {

namespace {

constexpr int kWidth = support::kScreenWidth;
constexpr int kHeight = support::kScreenHeight;
constexpr int kCentreX = 160;
constexpr int kCentreY = 100;

// The machine's words are stored low byte first, as the host's are: one load.
static_assert(std::endian::native == std::endian::little);
std::uint16_t word(const std::uint8_t* at) {
  std::uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The picture row a pixel of row y shows for a shift: one wrap at most (the
// shifts are far smaller than 200).
int shifted_row(int y, int shift) {
  int r = y + shift;
  if (r < 0) {
    r += 200;
    if (r > 199) r -= 200;
  } else if (r > 199) {
    r -= 200;
  }
  return r;
}

// For one screen row: how far, in bytes of the picture, each distance's
// pixels reach up or down from the pixel's own place.
using RowReach = std::array<std::ptrdiff_t, kWaveEntries>;

void fill_reach(RowReach& reach, int y, const std::int16_t* wave) {
  for (int d = 0; d < kWaveEntries; ++d) reach[d] = (shifted_row(y, wave[d]) - y) * kWidth;
}

// The reach of row y: common where no shift of the frame takes the row past
// the picture's top or bottom, else the row's own, with the wrap in it.
class FrameReach {
 public:
  explicit FrameReach(const std::int16_t* wave) : wave_(wave) {
    const auto [lowest, highest] = std::minmax_element(wave, wave + kWaveEntries);
    lowest_ = *lowest;
    highest_ = *highest;
    for (int d = 0; d < kWaveEntries; ++d) common_[d] = wave[d] * kWidth;
  }
  const std::ptrdiff_t* of_row(int y, RowReach& own) const {
    if (y + lowest_ >= 0 && y + highest_ <= kHeight - 1) return common_.data();
    fill_reach(own, y, wave_);
    return own.data();
  }

 private:
  const std::int16_t* wave_;
  int lowest_, highest_;
  RowReach common_;
};

// One screen row, drawn from its centre outwards: its picture row and
// screen row seen from column 160, and its reach.
struct RowFromCentre {
  const std::uint8_t* from;
  std::uint8_t* to;
  const std::ptrdiff_t* reach;
};

// Rows 100 - k and 100 + k share distance row k, and in each row the pixels
// x = 160 - j and x = 160 + j share their distance: one look-up of the
// distance serves four pixels.
void draw_rows_sharing(const std::uint8_t* distance_row, RowFromCentre a, RowFromCentre b) {
  std::uint16_t d = word(distance_row);
  a.to[0] = a.from[a.reach[d]];  // x = 160
  b.to[0] = b.from[b.reach[d]];
  for (int j = 1; j < kCentreX; ++j) {
    d = word(distance_row + 2 * j);
    const std::ptrdiff_t ra = a.reach[d], rb = b.reach[d];
    a.to[-j] = a.from[ra - j];
    a.to[j] = a.from[ra + j];
    b.to[-j] = b.from[rb - j];
    b.to[j] = b.from[rb + j];
  }
  d = word(distance_row + 2 * kCentreX);  // x = 0 has no partner on the right
  a.to[-kCentreX] = a.from[a.reach[d] - kCentreX];
  b.to[-kCentreX] = b.from[b.reach[d] - kCentreX];
}

}  // namespace

void ripple_pass_reference(const std::uint8_t* picture, const std::uint8_t* distances,
                           const std::int16_t* wave, std::uint8_t* out) {
  for (int y = 0; y < kHeight; ++y) {
    const int oy = y < kCentreY ? kCentreY - y : y - kCentreY;
    const std::uint8_t* distance_row = distances + 2 * oy * kDistanceColumns;
    // One pixel: the picture pixel of its column, shifted by the wave at its
    // distance, the picture wrapping vertically.
    auto pixel = [&](int x, int ox) {
      *out++ = picture[shifted_row(y, wave[word(distance_row + 2 * ox)]) * kWidth + x];
    };
    // ox = |x - 160|, from each half's own side.
    for (int x = 0; x < kCentreX; ++x) pixel(x, kCentreX - x);
    for (int x = kCentreX; x < kWidth; ++x) pixel(x, x - kCentreX);
  }
}

void ripple_pass_portable(const std::uint8_t* picture, const std::uint8_t* distances,
                          const std::int16_t* wave, std::uint8_t* out) {
  const FrameReach frame(wave);
  RowReach own_a, own_b;
  auto row = [&](int y, RowReach& own) {
    return RowFromCentre{picture + y * kWidth + kCentreX, out + y * kWidth + kCentreX,
                         frame.of_row(y, own)};
  };
  // Rows 0 (distance row 100) and 100 (distance row 0) have no partner: each
  // is drawn as its own pair.
  draw_rows_sharing(distances + 2 * kCentreY * kDistanceColumns, row(0, own_a), row(0, own_b));
  draw_rows_sharing(distances, row(kCentreY, own_a), row(kCentreY, own_b));
  for (int k = 1; k < kCentreY; ++k)
    draw_rows_sharing(distances + 2 * k * kDistanceColumns, row(kCentreY - k, own_a),
                      row(kCentreY + k, own_b));
}

#if defined(__x86_64__)

namespace {

// Each frame has only a few distinct shifts (-9..9), so a row can be built
// 32 pixels at a time: start from the picture row the lowest shift points
// at, then for each higher shift in turn take the 32 bytes of its picture
// row wherever a pixel's shift is at least that high. The last row taken
// is the pixel's own. The shift of every pixel comes from a map of one
// quadrant, as distances do.
constexpr int kChunk = 32;
constexpr int kChunksAtOnce = 5;  // half a row: with their masks, 10 of the 16 vector registers
static_assert(kCentreX == kChunk * kChunksAtOnce);

// The frame's shifts of one quadrant, less the frame's lowest shift:
// entry (oy, ox) is wave[d(oy, ox)] - lowest.
struct QuadrantShifts {
  std::uint8_t at[kDistanceRows][kDistanceColumns];
};

// The shifts of screen pixels x0..x0 + 31 of a row with distance row oy.
// Left of the centre ox = 160 - x runs down, so the map's bytes are reversed.
[[gnu::target("avx2")]] inline __m256i chunk_shifts(const QuadrantShifts& map, int oy, int x0) {
  if (x0 >= kCentreX)
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&map.at[oy][x0 - kCentreX]));
  const __m256i ascending =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&map.at[oy][kCentreX + 1 - kChunk - x0]));
  const __m256i reverse_lanes =
      _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10,
                       9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(ascending, reverse_lanes), 0x4E);
}

// Half a row, 160 pixels from x0: the picture rows each shift points at are
// source[0] (the lowest shift) to source[count - 1].
[[gnu::target("avx2")]] inline void draw_half_row(const QuadrantShifts& map, int oy, int x0,
                                                  const std::uint8_t* const* source, int count,
                                                  std::uint8_t* out) {
  __m256i pixels[kChunksAtOnce], above[kChunksAtOnce];
  for (int c = 0; c < kChunksAtOnce; ++c) {
    pixels[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source[0] + x0 + kChunk * c));
    // Byte i - 1 - shift: negative (its top bit, which the blend reads, set)
    // exactly while i is at most the pixel's shift.
    above[c] = _mm256_sub_epi8(_mm256_setzero_si256(), chunk_shifts(map, oy, x0 + kChunk * c));
  }
  const __m256i one = _mm256_set1_epi8(1);
  for (int i = 1; i < count; ++i) {
    const std::uint8_t* row = source[i] + x0;
    for (int c = 0; c < kChunksAtOnce; ++c) {
      pixels[c] = _mm256_blendv_epi8(
          pixels[c], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + kChunk * c)),
          above[c]);
      above[c] = _mm256_add_epi8(above[c], one);
    }
  }
  for (int c = 0; c < kChunksAtOnce; ++c)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x0 + kChunk * c), pixels[c]);
}

}  // namespace

// The shifts must be few enough for a byte; any other wave table is drawn
// by the portable form.
[[gnu::target("avx2")]] void ripple_pass_avx2(const std::uint8_t* picture,
                                               const std::uint8_t* distances,
                                               const std::int16_t* wave, std::uint8_t* out) {
  const auto [lowest_at, highest_at] = std::minmax_element(wave, wave + kWaveEntries);
  const int lowest = *lowest_at, count = *highest_at - lowest + 1;
  if (count > 127 || lowest < -kHeight || *highest_at > kHeight) {
    ripple_pass_portable(picture, distances, wave, out);
    return;
  }
  QuadrantShifts map;
  for (int oy = 0; oy < kDistanceRows; ++oy)
    for (int ox = 0; ox < kDistanceColumns; ++ox)
      map.at[oy][ox] = static_cast<std::uint8_t>(
          wave[word(distances + 2 * (oy * kDistanceColumns + ox))] - lowest);

  const std::uint8_t* source[128];  // by shift - lowest: the picture row it shows
  for (int y = 0; y < kHeight; ++y) {
    for (int i = 0; i < count; ++i) source[i] = picture + shifted_row(y, lowest + i) * kWidth;
    const int oy = y < kCentreY ? kCentreY - y : y - kCentreY;
    draw_half_row(map, oy, 0, source, count, out + y * kWidth);
    draw_half_row(map, oy, kCentreX, source, count, out + y * kWidth);
  }
}

#else

void ripple_pass_avx2(const std::uint8_t* picture, const std::uint8_t* distances,
                      const std::int16_t* wave, std::uint8_t* out) {
  ripple_pass_portable(picture, distances, wave, out);
}

#endif

void ripple_pass(const std::uint8_t* picture, const std::uint8_t* distances,
                 const std::int16_t* wave, std::uint8_t* out) {
  if (support::cpu_has_avx2())
    ripple_pass_avx2(picture, distances, wave, out);
  else
    ripple_pass_portable(picture, distances, wave, out);
}

void draw_ripples(State& s) {
  ripple_pass(support::block_bytes(s.run, s.picture, support::kPictureBytes),
              support::segment_bytes(s.run, s.distance_table, kDistanceTableBytes),
              s.wave_table.data(),
              support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes));
}

}  // namespace ripples
