/*
 * Scales the 8-bit picture to a 32-bit window, keeping it 4:3 and centred between black bars.
 * set_target() works out once per window size which source pixels feed each window row and column;
 * draw() then uses those tables for each frame. A source row is first widened to the picture's
 * width and kept in a two-slot cache, and window rows are copied from one such row or blended from
 * two. set_target() must run before draw(), since it sizes the cache and the tables.
 */
#include "platform/frame_scaler.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {
constexpr int kSourceWidth = kScreenWidth;
constexpr int kSourceHeight = kScreenHeight;
// The picture is 4:3 on screen.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

// a * weight / 256 + b * (256 - weight) / 256 per 8-bit channel, two
// channels at a time in the 0x00FF00FF lanes.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
  const std::uint32_t wa = static_cast<std::uint32_t>(weight);
  const std::uint32_t wb = 256 - wa;
  // The two weights add up to 256, so a lane reaches at most 255 * 256 = 65280 and never carries
  // into its neighbour.
  std::uint32_t low = (((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb) >> 8) & 0x00FF00FFu;
  // These channels were shifted down by 8 before multiplying, so the products already lie in their
  // final place and need only the mask.
  std::uint32_t high = (((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb) & 0xFF00FF00u;
  return low | high;
}
// One window row between two scaled source rows, channel by channel: in
// 16-bit arithmetic, which vectorises well.
void blend_row(const std::uint32_t* a32, const std::uint32_t* b32, std::uint32_t* out32,
               int count, int weight) {
  // __restrict promises that out overlaps neither input. It holds because a and b are cache rows
  // and out is window memory.
  const auto* __restrict a = reinterpret_cast<const std::uint8_t*>(a32);
  const auto* __restrict b = reinterpret_cast<const std::uint8_t*>(b32);
  auto* __restrict out = reinterpret_cast<std::uint8_t*>(out32);
  const auto wa = static_cast<std::uint16_t>(weight);
  const auto wb = static_cast<std::uint16_t>(256 - weight);
  for (int i = 0; i < count * 4; ++i)
    out[i] = static_cast<std::uint8_t>(
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(a[i] * wa) +
                                   static_cast<std::uint16_t>(b[i] * wb)) >> 8);
}
// A row at a whole-number horizontal scale: each source pixel k times.
template <int k>
void repeat_row(const std::uint8_t* src, const std::uint32_t* colour, std::uint32_t* out) {
  for (int x = 0; x < kSourceWidth; ++x, out += k) {
    std::uint32_t c = colour[src[x]];
    for (int j = 0; j < k; ++j) out[j] = c;
  }
}
}  // namespace

// For each target pixel, gives the first source pixel it touches and that pixel's share in 256ths;
// the next source pixel has the rest. When enlarging, a target pixel never touches more than two.
// A target of 0 gives an empty table.
std::vector<FrameScaler::Tap> FrameScaler::taps(int source, int target) {
  std::vector<Tap> result(static_cast<std::size_t>(std::max(target, 0)));
  for (int i = 0; i < target; ++i) {
    // Window pixel i spans [i, i+1) window units, that is [i*source,
    // (i+1)*source) in units of 1/target source pixels.
    int first = static_cast<int>(std::int64_t{i} * source / target);
    std::int64_t begin = std::int64_t{i} * source;
    std::int64_t end = begin + source;
    std::int64_t edge = std::int64_t{first + 1} * target;
    std::int64_t inside = std::min(edge, end) - begin;
    // With source 200 and target 720, pixel 3 spans 600 to 800 and the edge is at 720: 120 of 200
    // lie inside, a weight of 154. The last source pixel always gets 256, so nobody reads the one
    // after it.
    int weight = first + 1 >= source ? 256 : static_cast<int>((inside * 256 + source / 2) / source);
    result[static_cast<std::size_t>(i)] = {first, weight};
  }
  return result;
}

void FrameScaler::set_target(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // The largest 4:3 rectangle that fits, centred.
  int w = width_, h = height_;
  // A 1280 by 800 window is too wide (3840 > 3200), so the picture becomes 1067 by 800 with its
  // left edge at 106.
  if (std::int64_t{w} * kAspectHeight > std::int64_t{h} * kAspectWidth)
    w = static_cast<int>((std::int64_t{h} * kAspectWidth + kAspectHeight / 2) / kAspectHeight);
  else
    h = static_cast<int>((std::int64_t{w} * kAspectHeight + kAspectWidth / 2) / kAspectWidth);
  picture_ = {(width_ - w) / 2, (height_ - h) / 2, w, h};
  rows_ = taps(kSourceHeight, h);
  column_source_.clear();
  column_edges_.clear();
  std::vector<Tap> columns = taps(kSourceWidth, w);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    column_source_.push_back(static_cast<std::uint16_t>(columns[i].first));
    // Only columns that mix two source pixels are listed; the others are plain look-ups.
    if (columns[i].weight != 256)
      column_edges_.push_back({static_cast<int>(i), columns[i].first, columns[i].weight});
  }
  // 0 stands for a width that is no whole multiple of the source.
  columns_per_pixel_ = w % kSourceWidth == 0 ? w / kSourceWidth : 0;
  for (auto& row : row_cache_) row.assign(static_cast<std::size_t>(w), 0);
}

const std::uint32_t* FrameScaler::expanded_row(int y, const std::uint8_t* vram,
                                               const std::uint32_t* colour) {
  // Neighbouring rows differ in parity and so in slot: draw() can hold rows y and y + 1 at once
  // without one overwriting the other.
  int slot = y & 1;
  std::uint32_t* out = row_cache_[slot].data();
  if (cached_row_[slot] == y) return out;
  const std::uint8_t* src = vram + y * kSourceWidth;
  // The usual window sizes (960 wide, full screen at 1280) scale columns
  // by a whole number: one look-up per source pixel.
  switch (column_edges_.empty() ? columns_per_pixel_ : 0) {
    case 3: repeat_row<3>(src, colour, out); cached_row_[slot] = y; return out;
    case 4: repeat_row<4>(src, colour, out); cached_row_[slot] = y; return out;
    default: break;
  }
  const std::size_t n = column_source_.size();
  const std::uint16_t* source = column_source_.data();
  // Every column first takes its single source pixel without a branch; the few edge columns are
  // then overwritten with their blend.
  for (std::size_t i = 0; i < n; ++i) out[i] = colour[src[source[i]]];
  for (const Edge& e : column_edges_)
    out[e.column] = blend(colour[src[e.first]], colour[src[e.first + 1]], e.weight);
  cached_row_[slot] = y;
  return out;
}

void FrameScaler::draw(const std::uint8_t* vram, const std::uint32_t colour[256],
                       std::uint32_t black, std::uint32_t* pixels, int pitch_bytes) {
  // Cached rows hold finished colours, so a changed palette makes them stale too.
  cached_row_[0] = cached_row_[1] = -1;  // new video memory
  const Rect& p = picture_;
  for (int r = 0; r < height_; ++r) {
    auto* line = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                  std::ptrdiff_t{r} * pitch_bytes);
    if (r < p.y || r >= p.y + p.h || p.w == 0) {
      std::fill(line, line + width_, black);
      continue;
    }
    std::fill(line, line + p.x, black);
    std::fill(line + p.x + p.w, line + width_, black);
    std::uint32_t* out = line + p.x;
    const Tap& t = rows_[static_cast<std::size_t>(r - p.y)];
    const std::uint32_t* a = expanded_row(t.first, vram, colour);
    // Copying here also keeps the last source row from asking for a row beyond the picture.
    if (t.weight == 256) {
      std::memcpy(out, a, static_cast<std::size_t>(p.w) * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = expanded_row(t.first + 1, vram, colour);
    blend_row(a, b, out, p.w, t.weight);
  }
}

}  // namespace pc
