/*
 * Turns video memory and DAC bytes into RGBA pixels at the canvas's size and hands them to the
 * page's script. One static copy of the last frame is shared between painters: draw compares its
 * input with that copy before show overwrites it, and redraw and picture read it back.
 */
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

// subarray gives a view of the module's memory, not a copy, so the page sees these pixels only
// until the buffer is next written.
EM_JS(void, page_show_frame,
      (const std::uint32_t* pixels, int width, int height, int changed, int counted), {
  Module.page.showFrame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height,
                        changed != 0, counted != 0);
});

// RGBA bytes in memory, as ImageData holds them: red in the lowest byte.
std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // For example, rgba(1, 2, 3) is 0xFF030201, which lies in little-endian memory as 01 02 03 FF.
  return 0xFF000000u | std::uint32_t{b} << 16 | std::uint32_t{g} << 8 | r;
}

// The frame on the canvas now, whichever painter drew it.
struct ShownFrame {
  std::array<std::uint8_t, pc::kScreenBytes> vram{};
  std::array<std::uint8_t, pc::kDacBytes> dac{};
  bool drawn = false;
};
ShownFrame& shown() {
  static ShownFrame frame;
  return frame;
}

void scale(pc::FrameScaler& scaler, const ShownFrame& frame, std::uint32_t* pixels, int width) {
  const auto colour = pc::dac_colours(frame.dac.data(), rgba);
  scaler.draw(frame.vram.data(), colour.data(), rgba(0, 0, 0), pixels, width * 4);
}
}  // namespace

void CanvasPainter::draw(const std::uint8_t* vram, const std::uint8_t* dac) {
  ShownFrame& frame = shown();
  // have_last_ belongs to this painter, so its first frame counts as changed even when it equals
  // the shared one.
  const bool changed = !have_last_ || !frame.drawn ||
                       std::memcmp(frame.vram.data(), vram, frame.vram.size()) != 0 ||
                       std::memcmp(frame.dac.data(), dac, frame.dac.size()) != 0;
  have_last_ = true;
  show(vram, dac, changed, true);
}

void CanvasPainter::show(const std::uint8_t* vram, const std::uint8_t* dac, bool changed,
                         bool counted) {
  ShownFrame& frame = shown();
  // redraw passes the shared arrays themselves, and memcpy must not copy a range onto itself.
  if (vram != frame.vram.data()) std::memcpy(frame.vram.data(), vram, frame.vram.size());
  if (dac != frame.dac.data()) std::memcpy(frame.dac.data(), dac, frame.dac.size());
  frame.drawn = true;

  int width = 0, height = 0;
  page_canvas_size(&width, &height);
  // The frame is already kept by now, so a later redraw can still show it once the canvas has a
  // size.
  if (width <= 0 || height <= 0) return;
  // Scaler target and buffer must change size together, since scale writes rows of width * 4
  // bytes.
  if (width != width_ || height != height_) {
    scaler_.set_target(width, height);
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    width_ = width;
    height_ = height;
  }
  scale(scaler_, frame, pixels_.data(), width);
  page_show_frame(pixels_.data(), width, height, changed ? 1 : 0, counted ? 1 : 0);
}

void CanvasPainter::redraw() {
  static CanvasPainter painter;
  const ShownFrame& frame = shown();
  if (frame.drawn) painter.show(frame.vram.data(), frame.dac.data(), false, false);
}

std::vector<std::uint32_t> CanvasPainter::picture(int width, int height) {
  const ShownFrame& frame = shown();
  if (!frame.drawn || width <= 0 || height <= 0) return {};
  // A scaler of its own leaves the live painters' targets at the canvas's size.
  pc::FrameScaler scaler;
  scaler.set_target(width, height);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  scale(scaler, frame, pixels.data(), width);
  return pixels;
}

}  // namespace web
