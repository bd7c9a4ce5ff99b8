#pragma once
// The headless machine's host: virtual time that moves only when the
// machine sleeps to the next refresh, nothing shown, and no input of its
// own (scripted keys come from an InputScript, which hands them to the
// machine at retrace waits). Runs are deterministic and as fast as the CPU
// allows.

#include "machine/backend.h"

namespace pc {

class HeadlessBackend : public Backend {
 public:
  void video_mode_changed(std::uint8_t /*mode*/) override {}
  void present(const std::uint8_t* /*vram*/, const std::uint8_t* /*dac*/) override {}
  Dots now() override { return now_; }
  void sleep_until(Dots t) override {
    if (t > now_) now_ = t;
  }
  std::optional<InputEvent> poll_event() override { return std::nullopt; }
  // Nothing can happen while the program waits: virtual time stands still
  // until it reads the status port again.
  std::optional<InputEvent> wait_event() override { return std::nullopt; }

 private:
  Dots now_ = 0;
};

}  // namespace pc
