/*
 * Passes frames and events through to a host backend, slipping the schedule's space key and
 * closing stop request in among the host's own events. Times count from the first frame presented,
 * so nothing is due before it. due() hands out each step and marks it done, while next_due() only
 * tells wait_event() how long it may sleep.
 */
#include "hosts/timed_run.h"

#include <algorithm>

#include "machine/pc_keys.h"

namespace hosts {

namespace {
// A wait for a key looks at the host's events this often.
constexpr pc::Dots kWaitSlice = pc::dots_from_nanoseconds(10'000'000);
}  // namespace

void TimedRun::present(const std::uint8_t* vram, const std::uint8_t* dac) {
  if (!first_frame_) first_frame_ = host_.now();
  host_.present(vram, dac);
}

std::optional<pc::Dots> TimedRun::next_due() const {
  if (!first_frame_) return std::nullopt;
  std::optional<pc::Dots> next;
  if (schedule_.key_at && key_step_ < 2) next = *first_frame_ + *schedule_.key_at;
  if (schedule_.length && !timed_out_) {
    pc::Dots end = *first_frame_ + *schedule_.length;
    next = next ? std::min(*next, end) : end;
  }
  return next;
}

std::optional<pc::InputEvent> TimedRun::due() {
  if (!first_frame_) return std::nullopt;
  const pc::Dots elapsed = host_.now() - *first_frame_;
  if (schedule_.key_at && key_step_ < 2 && elapsed >= *schedule_.key_at) {
    const pc::PcKey& space = *pc::find_pc_key("space");
    // Step 0 gives the press and step 1 the release on the next call, with no delay between.
    if (key_step_++ == 0) return pc::press_event(space);
    return pc::InputEvent::up(space.make);
  }
  if (schedule_.length && !timed_out_ && elapsed >= *schedule_.length) {
    timed_out_ = true;
    return pc::InputEvent::stop_request(0);
  }
  return std::nullopt;
}

std::optional<pc::InputEvent> TimedRun::poll_event() {
  if (auto e = due()) return e;
  return host_.poll_event();
}

std::optional<pc::InputEvent> TimedRun::wait_event() {
  if (!next_due()) return host_.wait_event();
  for (;;) {
    if (auto e = due()) return e;
    if (auto e = host_.poll_event()) return e;
    const std::optional<pc::Dots> next = next_due();
    if (!next) return host_.wait_event();
    // With the next step 25 ms off, this sleeps about 10, 10 and 5 ms, polling the host between.
    host_.sleep_until(std::min(*next, host_.now() + kWaitSlice));
  }
}

}  // namespace hosts
