#include "web/web_backend.h"

#include <emscripten.h>

#include <algorithm>

#include "web/page_clock.h"
#include "web/page_input.h"

namespace web {

namespace {
// read_key's wait looks at the page's queue this often, and a sleep looks
// at the clock as often: a Step, the end of a pause or a faster pace is
// seen well within one refresh (14.3 ms), so no refresh is skipped.
constexpr unsigned kInputWaitMs = 10;

EM_JS(void, page_video_mode_changed, (int mode), { Module.page.videoModeChanged(mode); });
}  // namespace

void yield_to_page(unsigned ms) { emscripten_sleep(ms); }

std::int64_t real_ns() { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }

WebBackend::WebBackend() { page_clock().restart(real_ns()); }

void WebBackend::video_mode_changed(std::uint8_t mode) { page_video_mode_changed(mode); }

void WebBackend::present(const std::uint8_t* vram, const std::uint8_t* dac) {
  painter_.draw(vram, dac);
}

pc::Dots WebBackend::now() { return page_clock().now(real_ns()); }

void WebBackend::sleep_until(pc::Dots t) {
  // A timer rounded down could fire before the refresh has begun, and the
  // program would draw two frames in one refresh: round up, and sleep again
  // should the clock still be short of t (or be paused).
  // The clock is told what the program waits for, so that a pause pressed
  // meanwhile holds it short of t (the frame on screen stays).
  page_clock().sleeping_until(t);
  for (;;) {
    const std::optional<std::int64_t> ns = page_clock().real_ns_until(t, real_ns());
    if (ns == 0) {
      page_clock().sleeping_until(std::nullopt);
      return;
    }
    const std::int64_t ms = ns ? (*ns + 999'999) / 1'000'000 : kInputWaitMs;
    yield_to_page(static_cast<unsigned>(std::min<std::int64_t>(ms, kInputWaitMs)));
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
