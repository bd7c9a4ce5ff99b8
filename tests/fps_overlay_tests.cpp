// The -fps line: the rate counted from the frames the window draws, and its
// figures written inside the picture's corner and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "hosts/window/fps_overlay.h"

namespace {

using namespace std::chrono_literals;

TEST(FrameRate, SaysTheFramesOfEachWholeSecond) {
  window::FrameRate rate;
  const auto start = std::chrono::steady_clock::time_point{} + 5s;
  const auto frame = std::chrono::nanoseconds(1'000'000'000 / 50);
  // The first frame only starts the clock; there is no interval to report yet.
  EXPECT_FALSE(rate.frame_drawn(start));
  int changes = 0;
  // Frames are 20 ms apart, so the 49th comes at 980 ms, just short of a second. Each true return
  // adds one to changes.
  for (int k = 1; k <= 49; ++k) changes += rate.frame_drawn(start + k * frame);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(rate.text(), "") << "nothing before a whole second";
  // Frame 50 lands exactly on the second: 50 intervals in 1 s, with the starting frame not
  // counted.
  EXPECT_TRUE(rate.frame_drawn(start + 50 * frame));
  EXPECT_EQ(rate.text(), "50.0 fps");
  // The spacing doubles to 40 ms, so 25 frames fill the next second. An average since the start
  // would give 75 frames in 2 s, or 37.5.
  for (int k = 1; k <= 25; ++k) rate.frame_drawn(start + 50 * frame + k * 2 * frame);
  EXPECT_EQ(rate.text(), "25.0 fps") << "the next second counts anew";
}

// A 40x30 window with the picture at (4,3) 32x24, each pixel a sentinel.
TEST(OverlayText, IsWrittenInsideThePicturesCornerAlone) {
  struct Case {
    const char* text;
    display::FrameScaler::Rect picture;
  };
  // The last case puts ten characters in a 6x4 picture, so the text has to be clipped on the right
  // and below.
  const Case cases[] = {{"70.1 fps", {4, 3, 32, 24}}, {"", {4, 3, 32, 24}}, {"0123456789", {2, 1, 6, 4}}};
  constexpr int kW = 40, kH = 30;
  constexpr std::uint32_t kSentinel = 0x123456, kInk = 0xffffff, kPaper = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint32_t> pixels(kW * kH, kSentinel);
    // The pitch is in bytes, four to a pixel.
    window::draw_overlay_text(pixels.data(), kW * 4, c.picture, c.text, kInk, kPaper);
    int ink = 0, changed = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t p = pixels[y * kW + x];
        // The sentinel differs from both ink and paper, so any other value means the pixel was
        // written.
        if (p == kSentinel) continue;
        ++changed;
        ink += p == kInk;
        const bool inside = x >= c.picture.x && x < c.picture.x + c.picture.w && y >= c.picture.y &&
                            y < c.picture.y + c.picture.h;
        EXPECT_TRUE(inside) << "written outside the picture at " << x << "," << y;
      }
    if (std::string(c.text).empty()) {
      EXPECT_EQ(changed, 0);
    } else {
      EXPECT_GT(ink, 0) << "no figure drawn";
      // changed counts ink and paper together, so it exceeds ink only if some paper was laid down
      // too.
      EXPECT_GT(changed, ink) << "no box behind the figures";
    }
  }
}

// A notice: in the picture's bottom-left corner, its box on the picture's
// last rows, and every character a file name or message uses drawn.
TEST(OverlayText, ANoticeSitsInTheBottomLeftCornerAndEveryCharacterIsDrawn) {
  constexpr int kW = 400, kH = 300;
  constexpr std::uint32_t kSentinel = 0x123456, kInk = 0xffffff, kPaper = 0;
  const display::FrameScaler::Rect picture{20, 15, 360, 270};
  std::vector<std::uint32_t> pixels(kW * kH, kSentinel);
  window::draw_overlay_text(pixels.data(), kW * 4, picture, "saved gyrate1-0001.png", kInk, kPaper,
                        window::OverlayCorner::bottom_left);
  // The starting values lie outside the range a pixel can give, so the first written pixel
  // replaces them; if nothing is drawn, bottom stays -1 and the check on it fails.
  int top = kH, bottom = -1, left = kW;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (pixels[y * kW + x] != kSentinel) top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x);
  EXPECT_EQ(bottom, picture.y + picture.h - 1) << "on the picture's last row";
  EXPECT_EQ(left, picture.x);
  // With this picture the box must end on row 284 and start below row 150.
  EXPECT_GT(top, picture.y + picture.h / 2) << "a line, not the picture";
  for (char c : std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_/:.,;()~'!?=+%")) {
    // A fresh buffer for each character keeps one glyph's ink from hiding another's absence. The
    // box alone would not pass, since only ink is counted.
    std::vector<std::uint32_t> one(kW * kH, kSentinel);
    window::draw_overlay_text(one.data(), kW * 4, picture, std::string(1, c), kInk, kPaper, window::OverlayCorner::bottom_left);
    EXPECT_NE(std::count(one.begin(), one.end(), kInk), 0) << "'" << c << "' has no glyph";
  }
}

}  // namespace
