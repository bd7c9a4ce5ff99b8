#pragma once
// A backend that hands every call to one the caller keeps: run_on_host
// owns the backend it is given, and a reel's run must still ask its
// TimedRun, once the run is over, whether the schedule ended it.

#include "machine/backend.h"

namespace web {

class BorrowedBackend : public pc::Backend {
 public:
  explicit BorrowedBackend(pc::Backend& to) : to_(to) {}

  void video_mode_changed(std::uint8_t mode) override { to_.video_mode_changed(mode); }
  void present(const std::uint8_t* vram, const std::uint8_t* dac) override { to_.present(vram, dac); }
  pc::Dots now() override { return to_.now(); }
  void sleep_until(pc::Dots t) override { to_.sleep_until(t); }
  std::optional<pc::InputEvent> poll_event() override { return to_.poll_event(); }
  std::optional<pc::InputEvent> wait_event() override { return to_.wait_event(); }

 private:
  pc::Backend& to_;
};

}  // namespace web
