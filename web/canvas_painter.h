#pragma once
// Frames onto the page's <canvas>: video memory through the DAC (the
// project's own 6-bit to 8-bit rule), scaled 4:3 and sharp by the frame
// scaler to the canvas's size in device pixels, as the window draws them.
// The frame last drawn is kept: the page draws it again when the canvas
// changes size under a paused or finished effect, and saves it as a picture.

#include <array>
#include <cstdint>
#include <vector>

#include "display/frame_scaler.h"
#include "machine/hardware.h"

namespace web {

class CanvasPainter {
 public:
  // Draws one frame; the page is told whether it differs from the frame
  // drawn before it (a moving effect's frames do).
  void draw(const std::uint8_t* vram, const std::uint8_t* dac);

  // Draws the frame on screen again, as it was (not a frame of the
  // program's: the page counts none).
  static void redraw();

  // The frame on screen scaled to width x height (the whole of it 4:3, any
  // other shape between black bars), as RGBA bytes; empty when no frame
  // has been drawn yet.
  static std::vector<std::uint32_t> picture(int width, int height);

 private:
  void show(const std::uint8_t* vram, const std::uint8_t* dac, bool changed, bool counted);

  pc::FrameScaler scaler_;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
  bool have_last_ = false;
};

}  // namespace web
