#include "web/canvas_painter.h"

#include <emscripten.h>

#include <array>
#include <cstring>

#include "display/dac_colour.h"

namespace web {

namespace {
// The frame as the machine holds it: the page maps it through the DAC and
// scales it. Views of the module's memory, read before anything can grow it.
EM_JS(void, page_show_frame,
      (const std::uint8_t* vram, const std::uint8_t* dac, int changed, int counted), {
  Module.page.showFrame(HEAPU8.subarray(vram, vram + 64000), HEAPU8.subarray(dac, dac + 768),
                        changed != 0, counted != 0);
});

static_assert(pc::kScreenBytes == 64000 && pc::kDacBytes == 768, "the sizes page_show_frame hands over");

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

void scale(display::FrameScaler& scaler, const ShownFrame& frame, std::uint32_t* pixels, int width) {
  const auto colour = display::dac_colours(frame.dac.data(), rgba);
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
  if (vram != frame.vram.data()) std::memcpy(frame.vram.data(), vram, frame.vram.size());
  if (dac != frame.dac.data()) std::memcpy(frame.dac.data(), dac, frame.dac.size());
  frame.drawn = true;
  page_show_frame(frame.vram.data(), frame.dac.data(), changed ? 1 : 0, counted ? 1 : 0);
}

void CanvasPainter::redraw() {
  const ShownFrame& frame = shown();
  if (frame.drawn) show(frame.vram.data(), frame.dac.data(), false, false);
}

std::vector<std::uint32_t> CanvasPainter::picture(int width, int height) {
  const ShownFrame& frame = shown();
  if (!frame.drawn || width <= 0 || height <= 0) return {};
  display::FrameScaler scaler;
  scaler.set_target(width, height);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  scale(scaler, frame, pixels.data(), width);
  return pixels;
}

}  // namespace web
