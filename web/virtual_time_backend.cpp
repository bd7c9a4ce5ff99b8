/*
 * Paints a presented frame only when enough real time has passed, then yields; other calls return
 * at once.
 */
#include "web/virtual_time_backend.h"

#include <emscripten.h>

#include "web/web_backend.h"

namespace web {

namespace {
constexpr double kYieldEveryMs = 50;

EM_JS(void, page_recording_progress, (double frames_done), {
  Module.page.recordingProgress(frames_done);
});
}  // namespace

void VirtualTimeBackend::present(const std::uint8_t* vram, const std::uint8_t* dac) {
  double now = emscripten_get_now();
  if (now - last_yield_ms_ < kYieldEveryMs) return;
  painter_.draw(vram, dac);
  page_recording_progress(static_cast<double>(frames_done_()));
  yield_to_page(0);
  // Read afresh, because now predates the drawing and the yield, whose time would otherwise count
  // towards the next 50 ms.
  last_yield_ms_ = emscripten_get_now();
}

}  // namespace web
