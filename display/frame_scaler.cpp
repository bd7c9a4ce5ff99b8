#include "display/frame_scaler.h"

#include <algorithm>

#include "display/pixel_rows.h"

namespace display {

namespace {
constexpr int kSourceWidth = pc::kScreenWidth;
constexpr int kSourceHeight = pc::kScreenHeight;
// The picture is 4:3 on screen.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

using pixel_rows::blend_pixel;

// A row at a whole-number horizontal scale k: each of the source row's
// colours k times.
template <int k>
void repeat_row(const std::uint32_t* colours, std::uint32_t* out) {
  static_assert(kSourceWidth % 4 == 0);
  for (int x = 0; x < kSourceWidth; x += 4, out += 4 * k) pixel_rows::repeat_four<k>(out, colours + x);
}
// A row at a scale of k and a half: each pair of source pixels as k
// columns of the first, one column half of each, k columns of the second.
template <int k>
void repeat_row_and_a_half(const std::uint32_t* colours, std::uint32_t* out) {
  static_assert(kSourceWidth % 2 == 0);
  for (int x = 0; x < kSourceWidth; x += 2, out += 2 * k + 1) {
    std::uint32_t c0 = colours[x], c1 = colours[x + 1];
    pixel_rows::fill_overshooting(out, c0, k);
    out[k] = blend_pixel(c0, c1, 128);
    pixel_rows::fill_overshooting(out + k + 1, c1, k);
  }
}

using RowRepeater = void (*)(const std::uint32_t*, std::uint32_t*);

// The usual windows: 960 wide (3), 1280 (4), full screens up to 2880 (9);
// full screen at 1920x1080 is 1440 wide (4 and a half).
constexpr RowRepeater kRepeaters[] = {nullptr,        repeat_row<1>, repeat_row<2>, repeat_row<3>,
                                      repeat_row<4>, repeat_row<5>, repeat_row<6>, repeat_row<7>,
                                      repeat_row<8>, repeat_row<9>};
constexpr RowRepeater kHalfRepeaters[] = {
    nullptr, repeat_row_and_a_half<1>, repeat_row_and_a_half<2>, repeat_row_and_a_half<3>,
    repeat_row_and_a_half<4>, repeat_row_and_a_half<5>, repeat_row_and_a_half<6>,
    repeat_row_and_a_half<7>, repeat_row_and_a_half<8>};

// Whether the columns' taps are exactly what repeat_row_and_a_half<k> draws.
template <typename Tap>
bool taps_are_k_and_a_half(const std::vector<Tap>& columns, int k) {
  if (columns.size() != static_cast<std::size_t>(kSourceWidth / 2 * (2 * k + 1))) return false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    int pair = static_cast<int>(i) / (2 * k + 1), at = static_cast<int>(i) % (2 * k + 1);
    Tap want = at < k ? Tap{2 * pair, 256} : at == k ? Tap{2 * pair, 128} : Tap{2 * pair + 1, 256};
    if (columns[i].first != want.first || columns[i].weight != want.weight) return false;
  }
  return true;
}
}  // namespace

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
    int weight = first + 1 >= source ? 256 : static_cast<int>((inside * 256 + source / 2) / source);
    result[static_cast<std::size_t>(i)] = {first, weight};
  }
  return result;
}

FrameScaler::Rect FrameScaler::fit(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  int w = width, h = height;
  if (std::int64_t{w} * kAspectHeight > std::int64_t{h} * kAspectWidth)
    w = static_cast<int>((std::int64_t{h} * kAspectWidth + kAspectHeight / 2) / kAspectHeight);
  else
    h = static_cast<int>((std::int64_t{w} * kAspectHeight + kAspectWidth / 2) / kAspectWidth);
  return {(width - w) / 2, (height - h) / 2, w, h};
}

FrameScaler::Rect FrameScaler::cover(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  int w = width, h = height;
  // Rounded, the other side still reaches the window's edge.
  if (std::int64_t{w} * kAspectHeight > std::int64_t{h} * kAspectWidth)
    h = static_cast<int>((std::int64_t{w} * kAspectHeight + kAspectWidth / 2) / kAspectWidth);
  else
    w = static_cast<int>((std::int64_t{h} * kAspectWidth + kAspectHeight / 2) / kAspectHeight);
  return {(width - w) / 2, (height - h) / 2, w, h};
}

void FrameScaler::set_target(int width, int height, Placement placement) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  picture_ = place(width_, height_, placement);
  const int w = picture_.w, h = picture_.h;
  rows_ = taps(kSourceHeight, h);
  column_runs_.clear();
  column_edges_.clear();
  std::vector<Tap> columns = taps(kSourceWidth, w);
  for (int i = 0; i < w; ++i) {
    const Tap& c = columns[static_cast<std::size_t>(i)];
    if (c.weight != 256)
      column_edges_.push_back({i, c.first, c.weight});
    else if (!column_runs_.empty() && column_runs_.back().first == c.first &&
             column_runs_.back().column + column_runs_.back().count == i)
      ++column_runs_.back().count;
    else
      column_runs_.push_back({i, 1, c.first});
  }
  const int k = w / kSourceWidth;
  repeater_ = nullptr;
  whole_scale_ = column_edges_.empty() && w % kSourceWidth == 0 && k < std::ssize(kRepeaters);
  direct_scale_ = whole_scale_ && (k == 3 || k == 4) ? k : 0;
  if (whole_scale_) {
    repeater_ = kRepeaters[k];
  } else if (k > 0 && k < std::ssize(kHalfRepeaters) && taps_are_k_and_a_half(columns, k)) {
    repeater_ = kHalfRepeaters[k];
  }
  for (auto& row : row_cache_) row.assign(static_cast<std::size_t>(w + pixel_rows::kFillOvershoot), 0);
  blended_row_.assign(static_cast<std::size_t>(w + pixel_rows::kFillOvershoot), 0);
}

const std::uint32_t* FrameScaler::mapped_row(int y, const std::uint8_t* vram,
                                             const std::uint32_t* colour) {
  int slot = y & 1;
  std::uint32_t* out = mapped_[slot];
  if (mapped_y_[slot] == y) return out;
  const std::uint8_t* src = vram + y * kSourceWidth;
  for (int x = 0; x < kSourceWidth; ++x) out[x] = colour[src[x]];
  mapped_y_[slot] = y;
  return out;
}

const std::uint32_t* FrameScaler::expanded_row(int y, const std::uint8_t* vram,
                                               const std::uint32_t* colour) {
  int slot = y & 1;
  std::uint32_t* out = row_cache_[slot].data();
  if (cached_row_[slot] == y) return out;
  cached_row_[slot] = y;
  const std::uint32_t* colours = mapped_row(y, vram, colour);
  if (repeater_) {
    repeater_(colours, out);
    return out;
  }
  // Otherwise one fill per run of window columns inside one source pixel,
  // then one blend per column across an edge.
  for (const Run& run : column_runs_)
    pixel_rows::fill_overshooting(out + run.column, colours[run.first], run.count);
  for (const Edge& e : column_edges_)
    out[e.column] = blend_pixel(colours[e.first], colours[e.first + 1], e.weight);
  return out;
}

// A window row between source rows y and y + 1, where enlarging across is
// repeating: the blend of the two enlarged rows is then the enlarged blend
// of the source rows, a third or less of the work. Null elsewhere.
const std::uint32_t* FrameScaler::blended_row(const Tap& t, const std::uint8_t* vram,
                                              const std::uint32_t* colour) {
  if (!whole_scale_) return nullptr;
  repeater_(blended_source(t, vram, colour), blended_row_.data());
  return blended_row_.data();
}

const std::uint32_t* FrameScaler::blended_source(const Tap& t, const std::uint8_t* vram,
                                                 const std::uint32_t* colour) {
  pixel_rows::blend(blended_source_, mapped_row(t.first, vram, colour),
                    mapped_row(t.first + 1, vram, colour), kSourceWidth, t.weight);
  return blended_source_;
}

// The 960- and 1280-wide windows: each window row straight from its source
// colours (or their blend), three or four of each by streaming stores.
bool FrameScaler::write_direct(std::uint32_t* out, const Tap& t, const std::uint8_t* vram,
                               const std::uint32_t* colour) {
  const std::uint32_t* colours =
      t.weight == 256 ? mapped_row(t.first, vram, colour) : blended_source(t, vram, colour);
  return direct_scale_ == 3 ? pixel_rows::stream_repeat<3>(out, colours, kSourceWidth)
                            : pixel_rows::stream_repeat<4>(out, colours, kSourceWidth);
}

std::uint32_t* FrameScaler::line(std::uint32_t* pixels, int pitch_bytes, int row) const {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                          std::ptrdiff_t{row} * pitch_bytes);
}

void FrameScaler::draw(const std::uint8_t* vram, const std::uint32_t colour[256],
                       std::uint32_t black, std::uint32_t* pixels, int pitch_bytes) {
  const Rect& p = picture_;
  for (int r = 0; r < height_; ++r) {
    std::uint32_t* row = line(pixels, pitch_bytes, r);
    if (r < p.y || r >= p.y + p.h || p.w == 0) {
      std::fill(row, row + width_, black);
      continue;
    }
    std::fill(row, row + std::max(p.x, 0), black);
    std::fill(row + std::min(p.x + p.w, width_), row + width_, black);
  }
  draw_picture(vram, colour, pixels, pitch_bytes);
}

void FrameScaler::draw_picture(const std::uint8_t* vram, const std::uint32_t colour[256],
                               std::uint32_t* pixels, int pitch_bytes) {
  cached_row_[0] = cached_row_[1] = mapped_y_[0] = mapped_y_[1] = -1;  // new video memory
  const Rect& p = picture_;
  if (p.w == 0) return;
  // The picture's rows and columns inside the window: all of them, unless
  // it fills the window and is cropped.
  const int first_row = std::max(0, -p.y), end_row = std::min(p.h, height_ - p.y);
  const int skip = std::max(0, -p.x), shown = std::min(p.w, width_ - p.x) - skip;
  const bool streaming = stores_ == Stores::streaming;
  auto copy = streaming ? pixel_rows::stream_copy : pixel_rows::copy;
  const bool direct = streaming && direct_scale_ && shown == p.w;
  for (int r = first_row; r < end_row; ++r) {
    std::uint32_t* out = line(pixels, pitch_bytes, p.y + r) + (p.x + skip);
    const Tap& t = rows_[static_cast<std::size_t>(r)];
    if (direct && write_direct(out, t, vram, colour)) continue;
    if (t.weight == 256) {
      copy(out, expanded_row(t.first, vram, colour) + skip, shown);
      continue;
    }
    if (const std::uint32_t* row = blended_row(t, vram, colour)) {
      copy(out, row + skip, shown);
      continue;
    }
    const std::uint32_t* a = expanded_row(t.first, vram, colour) + skip;
    const std::uint32_t* b = expanded_row(t.first + 1, vram, colour) + skip;
    if (streaming)
      pixel_rows::stream_blend(out, a, b, shown, t.weight);
    else
      pixel_rows::blend(out, a, b, shown, t.weight);
  }
  if (streaming) pixel_rows::finish_streaming();
}

}  // namespace display
