#pragma once
// Frames onto the page's <canvas>: video memory through the DAC (the
// project's own 6-bit to 8-bit rule), scaled 4:3 and sharp by the frame
// scaler to the canvas's size in device pixels, as the window draws them.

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

 private:
  pc::FrameScaler scaler_;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
  std::array<std::uint8_t, pc::kScreenBytes> last_vram_{};
  std::array<std::uint8_t, pc::kDacBytes> last_dac_{};
  bool have_last_ = false;
};

}  // namespace web
