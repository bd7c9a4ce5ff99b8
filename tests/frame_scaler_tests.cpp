#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/dac_colour.h"
#include "display/frame_scaler.h"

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

// The one way a DAC becomes colours: each channel v * 255 / 63 rounded, the
// bits above six dropped, packed as the caller packs them.
TEST(DacColoursTest, EveryEntryIsItsChannelsAt8BitsPackedInOrder) {
  struct Case {
    std::uint8_t dac, eight;
  };
  const Case cases[] = {{0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251}, {63, 255}, {0x40 | 10, 40}, {0xFF, 255}};
  std::uint8_t dac[768] = {};
  for (int k = 0; k < 8; ++k) {
    dac[3 * k] = cases[k].dac;  // red
    dac[3 * (k + 8) + 1] = cases[k].dac;  // green
    dac[3 * (k + 16) + 2] = cases[k].dac;  // blue
  }
  const auto colours = display::dac_colours(dac, [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
  });
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(colours[k], std::uint32_t{cases[k].eight} << 16) << int{cases[k].dac};
    EXPECT_EQ(colours[k + 8], std::uint32_t{cases[k].eight} << 8) << int{cases[k].dac};
    EXPECT_EQ(colours[k + 16], cases[k].eight) << int{cases[k].dac};
  }
  EXPECT_EQ(colours[255], 0u);
}

// Fitted between bars, or filling the window with the picture cropped.
TEST(FrameScalerTest, PicturesAreFourByThreeCentredBetweenBlackBarsOrCroppedToFill) {
  using enum display::FrameScaler::Placement;
  struct Case {
    int w, h;
    display::FrameScaler::Rect expected;
    display::FrameScaler::Placement placement = fit;
  };
  for (const Case& c : {Case{960, 720, {0, 0, 960, 720}}, Case{1280, 1024, {0, 32, 1280, 960}},
                        Case{1920, 1080, {240, 0, 1440, 1080}}, Case{321, 240, {0, 0, 320, 240}},
                        Case{960, 720, {0, 0, 960, 720}, fill}, Case{1080, 1080, {-180, 0, 1440, 1080}, fill},
                        Case{1080, 1920, {-740, 0, 2560, 1920}, fill}, Case{1920, 1080, {0, -180, 1920, 1440}, fill},
                        Case{321, 240, {0, 0, 321, 241}, fill}, Case{1, 1, {0, 0, 1, 1}, fill}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.placement == fill ? " fill" : ""));
    display::FrameScaler scaler;
    scaler.set_target(c.w, c.h, c.placement);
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
    display::FrameScaler scaler;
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

// A frame that puts every byte of every colour to work, so that any change
// in a blend or a store shows.
struct RichPicture {
  std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(64000);
  std::uint32_t colour[256];
  RichPicture() {
    for (int i = 0; i < 64000; ++i)
      vram[i] = static_cast<std::uint8_t>((i * 7 + (i / 320) * 13) ^ (i >> 9));
    for (std::uint32_t i = 0; i < 256; ++i) colour[i] = 0x9E3779B9u * (i + 1);
  }
};

// FNV-1a over the window's pixels, byte by byte, row by row.
std::uint64_t window_hash(const std::uint32_t* pixels, int width, int height, int pitch_pixels) {
  std::uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int shift = 0; shift < 32; shift += 8) {
        h ^= (pixels[static_cast<std::size_t>(y) * pitch_pixels + x] >> shift) & 0xFF;
        h *= 1099511628211ull;
      }
  return h;
}

// What the scaler drew for RichPicture at each size before its rows were
// streamed: odd sizes, the usual windows, full screens up to 4K.
struct Drawn {
  int w, h;
  std::uint64_t hash;
};
constexpr Drawn kDrawnBefore[] = {
    {960, 720, 0x122919b3be5bd39aull},   {1280, 1024, 0x2708c054caa94843ull},
    {1920, 1080, 0x2a997239795955adull}, {3840, 2160, 0x9df1bc3145b643c9ull},
    {1000, 700, 0xfc38debde0b32212ull},  {333, 250, 0x40a5e0b3b94a81d1ull},
    {321, 240, 0x41ee274cab2c75e5ull},   {320, 200, 0x5d3dc8a4066f2f79ull},
    {641, 479, 0x37800051f2679585ull},   {1366, 768, 0x86e58865793b1a83ull},
    {2560, 1440, 0x1d39d1d51201cd0full}, {1440, 1080, 0xdbd96a0e73a105adull},
    {1, 1, 0xb08db2c0c6acddefull},       {5, 3, 0x6b5ff77713889a78ull},
    {7, 1000, 0x9e41853d3f723253ull},    {1000, 7, 0x86b9044ef48304b8ull},
    {0, 0, 0x14650fb0739d0383ull},
};

// Every size, both kinds of store, and surfaces whose rows are padded and
// start off a 16-byte boundary: the same bytes as before, and nothing
// written outside the window's rows.
TEST(FrameScalerTest, DrawsTheSameBytesAsBeforeAtEverySizeAndLayout) {
  RichPicture pic;
  constexpr std::uint32_t kUntouched = 0x12345678;
  for (const Drawn& d : kDrawnBefore)
    for (auto stores : {display::FrameScaler::Stores::streaming, display::FrameScaler::Stores::plain})
      for (auto [shift, padding] : {std::pair{0, 0}, {1, 3}, {3, 5}}) {
        SCOPED_TRACE(std::to_string(d.w) + "x" + std::to_string(d.h) +
                     (stores == display::FrameScaler::Stores::plain ? " plain" : " streaming") +
                     " shifted " + std::to_string(shift) + " padded " + std::to_string(padding));
        const int pitch = d.w + padding;
        std::vector<std::uint32_t> buffer(static_cast<std::size_t>(pitch) * d.h + shift + 8,
                                          kUntouched);
        display::FrameScaler scaler;
        scaler.set_target(d.w, d.h);
        scaler.set_stores(stores);
        std::uint32_t* pixels = buffer.data() + shift;
        scaler.draw(pic.vram.data(), pic.colour, 0xFF000000u, pixels, pitch * 4);
        EXPECT_EQ(window_hash(pixels, d.w, d.h, pitch), d.hash);
        int touched_outside = 0;
        for (std::size_t i = 0; i < buffer.size(); ++i) {
          auto at = static_cast<std::ptrdiff_t>(i) - shift;
          bool inside = at >= 0 && at < std::ptrdiff_t{pitch} * d.h && at % pitch < d.w;
          touched_outside += !inside && buffer[i] != kUntouched;
        }
        EXPECT_EQ(touched_outside, 0);
      }
}

// Filling a window is drawing the whole picture at its rectangle's size and
// showing the part inside the window: the same bytes, by either kind of
// store, in surfaces off a 16-byte boundary, and nothing written outside.
TEST(FrameScalerTest, FillingAWindowShowsTheMiddleOfTheWholePictureAtItsSize) {
  RichPicture pic;
  constexpr std::uint32_t kUntouched = 0x12345678;
  for (auto [w, h] : {std::pair{1080, 1080}, {1080, 1920}, {1920, 1080}, {1000, 700}, {333, 250}, {1366, 768},
                      {7, 1000}, {960, 720}})
    for (auto stores : {display::FrameScaler::Stores::streaming, display::FrameScaler::Stores::plain})
      for (auto [shift, padding] : {std::pair{0, 0}, {1, 3}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) +
                     (stores == display::FrameScaler::Stores::plain ? " plain" : " streaming") + " shifted " +
                     std::to_string(shift));
        const display::FrameScaler::Rect p = display::FrameScaler::cover(w, h);
        display::FrameScaler whole_scaler;
        whole_scaler.set_target(p.w, p.h);
        std::vector<std::uint32_t> whole(static_cast<std::size_t>(p.w) * p.h);
        whole_scaler.draw(pic.vram.data(), pic.colour, 0xFF000000u, whole.data(), p.w * 4);

        const int pitch = w + padding;
        std::vector<std::uint32_t> buffer(static_cast<std::size_t>(pitch) * h + shift + 8, kUntouched);
        display::FrameScaler scaler;
        scaler.set_target(w, h, display::FrameScaler::Placement::fill);
        scaler.set_stores(stores);
        std::uint32_t* pixels = buffer.data() + shift;
        scaler.draw(pic.vram.data(), pic.colour, 0xFF000000u, pixels, pitch * 4);
        int wrong = 0, touched_outside = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            wrong += pixels[static_cast<std::size_t>(y) * pitch + x] !=
                     whole[static_cast<std::size_t>(y - p.y) * p.w + (x - p.x)];
        for (std::size_t i = 0; i < buffer.size(); ++i) {
          auto at = static_cast<std::ptrdiff_t>(i) - shift;
          bool inside = at >= 0 && at < std::ptrdiff_t{pitch} * h && at % pitch < w;
          touched_outside += !inside && buffer[i] != kUntouched;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(touched_outside, 0);
      }
}

// A new frame in a window whose bars are drawn already: the picture alone.
TEST(FrameScalerTest, DrawingThePictureAloneLeavesTheBarsAsTheyAre) {
  RichPicture pic;
  for (auto [w, h] : {std::pair{1920, 1080}, {1280, 1024}, {1000, 700}, {960, 720}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    display::FrameScaler scaler;
    scaler.set_target(w, h);
    std::vector<std::uint32_t> whole(static_cast<std::size_t>(w) * h, 0x12345678);
    std::vector<std::uint32_t> picture_only = whole;
    scaler.draw(pic.vram.data(), pic.colour, 0xFF000000u, whole.data(), w * 4);
    scaler.draw_picture(pic.vram.data(), pic.colour, picture_only.data(), w * 4);
    const auto& p = scaler.picture();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        auto i = static_cast<std::size_t>(y) * w + x;
        bool in_picture = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
        wrong += picture_only[i] != (in_picture ? whole[i] : 0x12345678u);
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
