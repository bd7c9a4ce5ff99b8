#pragma once
// Frames onto the page's <canvas>: the page is handed the 320x200 video
// memory and the DAC as they are (64000 + 768 bytes) and lets the browser
// scale them (frame_presenter.js: a palette look-up on the GPU, or the 2D
// canvas). The frame last drawn is kept: the page draws it again when the
// canvas changes size under a paused or finished effect, and Picture saves
// it through the frame scaler, 4:3 and sharp, as the window draws it.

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
  static void show(const std::uint8_t* vram, const std::uint8_t* dac, bool changed, bool counted);

  bool have_last_ = false;
};

}  // namespace web
