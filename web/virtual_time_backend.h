#pragma once
// The deterministic mode's host: the headless machine's virtual time, as
// capture runs a program, so frame N is capture's frame N. Every 50 ms of
// real time it shows the frame on the canvas and hands the browser its
// event loop back, so a long recording never freezes the page; neither
// changes a frame.

#include "machine/headless_backend.h"
#include "web/canvas_painter.h"

namespace web {

class VirtualTimeBackend : public pc::HeadlessBackend {
 public:
  void present(const std::uint8_t* vram, const std::uint8_t* dac) override;

 private:
  double last_yield_ms_ = 0;
  CanvasPainter painter_;
};

}  // namespace web
