#include "web/canvas_painter.h"

#include <emscripten.h>

#include <cstring>

#include "display/dac_colour.h"

namespace web {

namespace {
// The canvas's drawing-buffer size, which the page keeps at its size on
// screen in device pixels.
EM_JS(void, page_canvas_size, (int* width, int* height), {
  const size = Module.page.canvasSize();
  HEAP32[width >> 2] = size.width;
  HEAP32[height >> 2] = size.height;
});

EM_JS(void, page_show_frame, (const std::uint32_t* pixels, int width, int height, int changed), {
  Module.page.showFrame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height,
                        changed != 0);
});

// RGBA bytes in memory, as ImageData holds them: red in the lowest byte.
std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | std::uint32_t{b} << 16 | std::uint32_t{g} << 8 | r;
}
}  // namespace

void CanvasPainter::draw(const std::uint8_t* vram, const std::uint8_t* dac) {
  bool changed = !have_last_ || std::memcmp(last_vram_.data(), vram, last_vram_.size()) != 0 ||
                 std::memcmp(last_dac_.data(), dac, last_dac_.size()) != 0;
  std::memcpy(last_vram_.data(), vram, last_vram_.size());
  std::memcpy(last_dac_.data(), dac, last_dac_.size());
  have_last_ = true;

  int width = 0, height = 0;
  page_canvas_size(&width, &height);
  if (width <= 0 || height <= 0) return;
  if (width != width_ || height != height_) {
    scaler_.set_target(width, height);
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    width_ = width;
    height_ = height;
  }
  const auto colour = pc::dac_colours(dac, rgba);
  scaler_.draw(vram, colour.data(), rgba(0, 0, 0), pixels_.data(), width * 4);
  page_show_frame(pixels_.data(), width, height, changed ? 1 : 0);
}

}  // namespace web
