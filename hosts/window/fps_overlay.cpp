/*
 * Counts drawn frames into a short rate text, and draws short texts into 32-bit pixels with a
 * built-in 3x5 bitmap font. The rate is the only state kept between calls; the drawing half works
 * from its arguments alone. The box is computed first and then bounds each write, both for the
 * paper and for the ink. Box and glyphs take the same scale from the picture's height, so a caller
 * that shifts the picture must keep its size.
 */
#include "hosts/window/fps_overlay.h"

#include <algorithm>
#include <cstdio>

namespace window {

namespace {
constexpr int kGlyphWidth = 3, kGlyphHeight = 5;

// Each row of a 3x5 glyph, its left pixel in the high bit.
struct Glyph {
  char c;
  std::uint8_t rows[kGlyphHeight];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {' ', {0, 0, 0, 0, 0}},
    {'f', {3, 4, 6, 4, 4}}, {'p', {7, 5, 7, 4, 4}}, {'s', {3, 4, 2, 1, 6}},
    // Capitals, for every other letter of a notice.
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'-', {0, 0, 7, 0, 0}}, {'_', {0, 0, 0, 0, 7}}, {'/', {1, 1, 2, 4, 4}}, {':', {0, 2, 0, 2, 0}},
    {',', {0, 0, 0, 2, 4}}, {';', {0, 2, 0, 2, 4}}, {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}},
    {'~', {0, 3, 6, 0, 0}}, {'\'', {2, 2, 0, 0, 0}}, {'!', {2, 2, 2, 0, 2}}, {'?', {6, 1, 2, 0, 2}},
    {'=', {0, 7, 0, 7, 0}}, {'+', {0, 2, 7, 2, 0}}, {'%', {5, 1, 2, 4, 5}},
};

// The recursion goes one level at most, since the second call gets a capital. Null means that the
// character is left blank but still takes up its cell.
const Glyph* glyph_for(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  // A letter without a small glyph of its own is drawn as its capital.
  if (c >= 'a' && c <= 'z') return glyph_for(static_cast<char>(c - 'a' + 'A'));
  return nullptr;
}
}  // namespace

// The first frame only starts the clock and is not counted, so frames_ is the number of intervals
// since since_. With 71 more frames ending 1.013 s later, the text becomes "70.1 fps". Dividing by
// the real elapsed time keeps the rate right when the last frame comes well after the full second.
bool FrameRate::frame_drawn(std::chrono::steady_clock::time_point t) {
  if (frames_ < 0) {
    since_ = t;
    frames_ = 0;
    return false;
  }
  ++frames_;
  const auto elapsed = t - since_;
  if (elapsed < std::chrono::seconds(1)) return false;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  char line[32];
  std::snprintf(line, sizeof line, "%.1f fps", frames_ / seconds);
  text_ = line;
  since_ = t;
  frames_ = 0;
  return true;
}

namespace {
// Two window pixels a glyph pixel on a small window, more on a large one.
int glyph_scale(const display::FrameScaler::Rect& picture) { return std::max(2, picture.h / 200); }
}  // namespace

// A 720-line picture gives scale 3, so the eight characters of "70.1 fps" need 8 * 4 * 3 + 6 - 3 =
// 99 by 21 pixels. The last subtraction drops the gap after the final glyph.
display::FrameScaler::Rect overlay_box(const display::FrameScaler::Rect& picture, std::string_view text, OverlayCorner corner) {
  if (text.empty() || picture.w <= 0 || picture.h <= 0) return {picture.x, picture.y, 0, 0};
  const int scale = glyph_scale(picture);
  const int margin = scale;
  const int box_w = static_cast<int>(text.size()) * (kGlyphWidth + 1) * scale + margin * 2 - scale;
  const int box_h = kGlyphHeight * scale + margin * 2;
  // A picture lower than the box keeps the box at its top edge, and the height is then cut below.
  const int top = corner == OverlayCorner::top_left ? picture.y : picture.y + std::max(0, picture.h - box_h);
  return {picture.x, top, std::min(box_w, picture.w), std::min(top + box_h, picture.y + picture.h) - top};
}

void draw_overlay_text(std::uint32_t* pixels, int pitch, const display::FrameScaler::Rect& picture, std::string_view text,
                       std::uint32_t ink, std::uint32_t paper, OverlayCorner corner) {
  const display::FrameScaler::Rect box = overlay_box(picture, text, corner);
  if (box.w <= 0 || box.h <= 0) return;
  const int scale = glyph_scale(picture);
  const int margin = scale;
  const int right = box.x + box.w, top = box.y, bottom = box.y + box.h;
  // The pitch is in bytes, so the row offset is added before the cast back to pixels.
  auto row = [&](int y) { return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) + std::ptrdiff_t{y} * pitch); };
  for (int y = top; y < bottom; ++y) std::fill(row(y) + picture.x, row(y) + right, paper);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = glyph_for(text[i]);
    if (!g) continue;
    const int left = picture.x + margin + static_cast<int>(i) * (kGlyphWidth + 1) * scale;
    for (int gy = 0; gy < kGlyphHeight; ++gy)
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        // 4 >> gx tests the bits from left to right: a row of 6 lights columns 0 and 1.
        if (!(g->rows[gy] & (4 >> gx))) continue;
        for (int y = top + margin + gy * scale; y < top + margin + (gy + 1) * scale && y < bottom; ++y) {
          const int from = left + gx * scale, to = std::min(from + scale, right);
          if (from < to) std::fill(row(y) + from, row(y) + to, ink);
        }
      }
  }
}

}  // namespace window
