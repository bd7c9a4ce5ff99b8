#pragma once
// A run with a schedule of its own, over a host's backend that outlives it:
// the reel shows each effect for a while, starts a two-phase effect's
// second phase halfway, and then moves on in the same window. Everything
// else is the host's.

#include <optional>

#include "machine/backend.h"

namespace hosts {

struct RunSchedule {
  std::optional<pc::Dots> length;  // a stop request this long after the first frame
  std::optional<pc::Dots> key_at;  // a Space pressed and released this long after it
};

class TimedRun : public pc::Backend {
 public:
  TimedRun(pc::Backend& host, RunSchedule schedule) : host_(host), schedule_(schedule) {}

  // The stop request came from the schedule, not from the host.
  bool timed_out() const { return timed_out_; }

  void video_mode_changed(std::uint8_t mode) override { host_.video_mode_changed(mode); }
  void present(const std::uint8_t* vram, const std::uint8_t* dac) override;
  pc::Dots now() override { return host_.now(); }
  void sleep_until(pc::Dots t) override { host_.sleep_until(t); }
  std::optional<pc::InputEvent> poll_event() override;
  // The host's events as they come, and the schedule's at their times.
  std::optional<pc::InputEvent> wait_event() override;

 private:
  std::optional<pc::InputEvent> due();
  std::optional<pc::Dots> next_due() const;

  pc::Backend& host_;
  RunSchedule schedule_;
  std::optional<pc::Dots> first_frame_;
  int key_step_ = 0;  // 0: the key is to come, 1: its release, 2: done
  bool timed_out_ = false;
};

}  // namespace hosts
