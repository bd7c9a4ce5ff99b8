#pragma once
// The deterministic mode's host: the headless machine's virtual time, as
// capture runs a program, so frame N is capture's frame N. Every 50 ms of
// real time it shows the frame on the canvas, tells the page how many
// frames are done (its progress line) and hands the browser its event loop
// back, so a long recording never freezes the page; none of it changes a
// frame.

#include <cstdint>
#include <functional>

#include "machine/headless_backend.h"
#include "web/canvas_painter.h"

namespace web {

class VirtualTimeBackend : public pc::HeadlessBackend {
 public:
  // frames_done: how many frames the recording holds so far.
  explicit VirtualTimeBackend(std::function<std::int64_t()> frames_done)
      : frames_done_(std::move(frames_done)) {}

  void present(const std::uint8_t* vram, const std::uint8_t* dac) override;

 private:
  std::function<std::int64_t()> frames_done_;
  double last_yield_ms_ = 0;
  CanvasPainter painter_;
};

}  // namespace web
