#pragma once
// The page's host, beside the window and the headless machine. The
// programs stay blocking loops: a sleep until the next refresh hands the
// browser its event loop back (emscripten_sleep under Asyncify) for whole
// milliseconds, rounded up, by the page's clock (web/page_clock.h: real
// time from performance.now, which Pause, Step and slow motion act on). Frames
// go onto the canvas, keys come from the page. No threads: the machine
// delivers timer ticks inside retrace waits (Ticks::in_retrace_waits).

#include "machine/backend.h"
#include "web/canvas_painter.h"

namespace web {

class WebBackend : public pc::Backend {
 public:
  WebBackend();

  void video_mode_changed(std::uint8_t mode) override;
  void present(const std::uint8_t* vram, const std::uint8_t* dac) override;
  pc::Dots now() override;
  void sleep_until(pc::Dots t) override;
  std::optional<pc::InputEvent> poll_event() override;
  std::optional<pc::InputEvent> wait_event() override;

 private:
  CanvasPainter painter_;
};

// Gives the browser its event loop back for at least ms milliseconds.
void yield_to_page(unsigned ms);

// The page's real clock (performance.now) in nanoseconds.
std::int64_t real_ns();

}  // namespace web
