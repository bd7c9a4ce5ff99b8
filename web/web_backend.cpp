#include "web/web_backend.h"

#include <emscripten.h>

#include "web/page_input.h"

namespace web {

namespace {
// read_key's wait looks at the page's queue this often.
constexpr unsigned kInputWaitMs = 10;

EM_JS(void, page_video_mode_changed, (int mode), { Module.page.videoModeChanged(mode); });
}  // namespace

void yield_to_page(unsigned ms) { emscripten_sleep(ms); }

WebBackend::WebBackend() : epoch_ms_(emscripten_get_now()) {}

void WebBackend::video_mode_changed(std::uint8_t mode) { page_video_mode_changed(mode); }

void WebBackend::present(const std::uint8_t* vram, const std::uint8_t* dac) {
  painter_.draw(vram, dac);
}

pc::Dots WebBackend::now() {
  double ns = (emscripten_get_now() - epoch_ms_) * 1e6;
  return pc::dots_from_nanoseconds(static_cast<std::int64_t>(ns));
}

void WebBackend::sleep_until(pc::Dots t) {
  // A timer rounded down could fire before the refresh has begun, and the
  // program would draw two frames in one refresh: round up, and sleep again
  // should the clock still be short of t.
  for (pc::Dots left = t - now(); left > 0; left = t - now()) {
    std::int64_t ns = pc::nanoseconds_from_dots(left);
    yield_to_page(static_cast<unsigned>((ns + 999'999) / 1'000'000));
  }
}

std::optional<pc::InputEvent> WebBackend::poll_event() { return next_page_input(); }

std::optional<pc::InputEvent> WebBackend::wait_event() {
  for (;;) {
    if (auto event = next_page_input()) return event;
    yield_to_page(kInputWaitMs);
  }
}

}  // namespace web
