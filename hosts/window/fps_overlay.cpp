#include "hosts/window/fps_overlay.h"

#include <algorithm>
#include <cstdio>

namespace pc {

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
};

const Glyph* glyph_for(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}
}  // namespace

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

void draw_overlay_text(std::uint32_t* pixels, int pitch, const FrameScaler::Rect& picture, std::string_view text,
                       std::uint32_t ink, std::uint32_t paper) {
  if (text.empty() || picture.w <= 0 || picture.h <= 0) return;
  // Two window pixels a glyph pixel on a small window, more on a large one.
  const int scale = std::max(2, picture.h / 200);
  const int margin = scale;
  const int box_w = static_cast<int>(text.size()) * (kGlyphWidth + 1) * scale + margin * 2 - scale;
  const int box_h = kGlyphHeight * scale + margin * 2;
  const int right = picture.x + std::min(box_w, picture.w), bottom = picture.y + std::min(box_h, picture.h);
  auto row = [&](int y) { return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) + std::ptrdiff_t{y} * pitch); };
  for (int y = picture.y; y < bottom; ++y) std::fill(row(y) + picture.x, row(y) + right, paper);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = glyph_for(text[i]);
    if (!g) continue;
    const int left = picture.x + margin + static_cast<int>(i) * (kGlyphWidth + 1) * scale;
    for (int gy = 0; gy < kGlyphHeight; ++gy)
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        if (!(g->rows[gy] & (4 >> gx))) continue;
        for (int y = picture.y + margin + gy * scale; y < picture.y + margin + (gy + 1) * scale && y < bottom; ++y) {
          const int from = left + gx * scale, to = std::min(from + scale, right);
          if (from < to) std::fill(row(y) + from, row(y) + to, ink);
        }
      }
  }
}

}  // namespace pc
