#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/frame_scaler.h"

namespace {

// Every source pixel its own colour, so a window pixel tells where it came from.
struct Picture {
  std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(64000);
  std::uint32_t colour[256];
  Picture() {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) vram[y * 320 + x] = static_cast<std::uint8_t>((x + 3 * y) % 2 ? 255 : 1);
    colour[1] = 0x00102030;
    colour[255] = 0x00F0E0D0;
  }
};

TEST(FrameScalerTest, PicturesAreFourByThreeCentredBetweenBlackBars) {
  struct Case {
    int w, h;
    pc::FrameScaler::Rect expected;
  };
  for (const Case& c : {Case{960, 720, {0, 0, 960, 720}}, Case{1280, 1024, {0, 32, 1280, 960}},
                        Case{1920, 1080, {240, 0, 1440, 1080}}, Case{321, 240, {0, 0, 320, 240}}}) {
    pc::FrameScaler scaler;
    scaler.set_target(c.w, c.h);
    const auto& p = scaler.picture();
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.w, c.expected.w);
    EXPECT_EQ(p.h, c.expected.h);
  }
}

TEST(FrameScalerTest, EachSourcePixelIsAnEvenBlockBlendedOnlyAtItsEdges) {
  Picture pic;
  const std::uint32_t black = 0xFF000000;
  for (auto [w, h] : {std::pair{960, 720}, {1280, 1024}, {1000, 700}, {333, 250}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    pc::FrameScaler scaler;
    scaler.set_target(w, h);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0x12345678);
    scaler.draw(pic.vram.data(), pic.colour, black, out.data(), w * 4);
    const auto& p = scaler.picture();
    int wrong = 0;
    for (int py = 0; py < h; ++py)
      for (int px = 0; px < w; ++px) {
        std::uint32_t got = out[static_cast<std::size_t>(py) * w + px];
        int rx = px - p.x, ry = py - p.y;
        if (rx < 0 || ry < 0 || rx >= p.w || ry >= p.h) {
          wrong += got != black;
          continue;
        }
        // The window pixel's span in source pixels: whole inside one pixel,
        // it has that pixel's colour exactly; across an edge, a blend.
        double x0 = rx * 320.0 / p.w, x1 = (rx + 1) * 320.0 / p.w;
        double y0 = ry * 200.0 / p.h, y1 = (ry + 1) * 200.0 / p.h;
        int sx = static_cast<int>(x0), sy = static_cast<int>(y0);
        bool inside = x1 <= sx + 1 + 1e-9 && y1 <= sy + 1 + 1e-9;
        std::uint32_t own = pic.colour[pic.vram[sy * 320 + sx]];
        if (inside) {
          wrong += got != own;
        } else {
          // Each channel lies between the two colours of the picture.
          for (int shift : {0, 8, 16}) {
            int v = (got >> shift) & 0xFF;
            int lo = (pic.colour[1] >> shift) & 0xFF, hi = (pic.colour[255] >> shift) & 0xFF;
            wrong += v < lo || v > hi;
          }
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
