#pragma once
// The headless machine: virtual time that moves only inside retrace waits,
// each to the next refresh start; input from a script keyed to retrace
// waits; hooks to record what the display shows. Runs are deterministic and
// as fast as the CPU allows.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/backend.h"

namespace pc {

class HeadlessBackend : public Backend {
 public:
  // Queue an event for delivery at the next input check after retrace wait
  // #n has returned, or as soon as retrace wait #n begins.
  void schedule_after_wait(std::int64_t n, const InputEvent& event);
  void schedule_at_wait_begin(std::int64_t n, const InputEvent& event);
  // Queue an event for the next input check, whatever comes first.
  void push_event(const InputEvent& event) { pending_.push_back(event); }

  // Called when retrace wait #n begins (before its scheduled events are
  // queued), and whenever the video mode is set.
  std::function<void(std::int64_t n)> on_wait_begins;
  std::function<void(std::uint8_t mode)> on_mode_change;

  void video_mode_changed(std::uint8_t mode) override;
  Dots now() override { return now_; }
  void sleep_until(Dots t) override;
  std::optional<InputEvent> poll_event() override;
  std::optional<InputEvent> wait_event() override;
  void retrace_wait_begins(std::int64_t n) override;
  void retrace_wait_ended(std::int64_t n) override;

 private:
  Dots now_ = 0;
  std::deque<InputEvent> pending_;
  std::map<std::int64_t, std::vector<InputEvent>> after_wait_;
  std::map<std::int64_t, std::vector<InputEvent>> at_wait_begin_;
};

}  // namespace pc
