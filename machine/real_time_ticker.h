#pragma once
// Timer ticks on the real clock. While a RealTimeTicker is alive, a thread
// delivers the interval timer's ticks as they fall due by the steady clock:
// it asks the timer when the next tick is due, sleeps until then (or until
// the schedule changes), and has the timer deliver what is due. The
// schedule is the timer's alone (tick j at the divisor's write + j *
// divisor / 1193182 s), so rounding never accumulates into drift and a new
// divisor takes effect at once. The ticker's clock is now(): nanoseconds
// since the ticker began. Destroying the ticker stops the thread and waits for it: no
// tick runs after the destructor returns.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "machine/clock.h"
#include "machine/interval_timer.h"

namespace pc {

class RealTimeTicker {
 public:
  using Clock = std::chrono::steady_clock;

  // The timer's schedule restarts on the ticker's clock.
  explicit RealTimeTicker(IntervalTimer& timer);
  ~RealTimeTicker();
  RealTimeTicker(const RealTimeTicker&) = delete;
  RealTimeTicker& operator=(const RealTimeTicker&) = delete;

  // The ticker's clock, in which the timer's schedule counts: the time of a
  // divisor write.
  std::int64_t now() const;
  // The timer's schedule changed (a new divisor): the next tick is due anew.
  void schedule_changed();
  // When the next tick is due, on the steady clock.
  Clock::time_point next_tick_due() const;

 private:
  void run();
  // The steady clock's time ns nanoseconds into the ticker's clock.
  Clock::time_point at(std::int64_t ns) const;

  IntervalTimer& timer_;
  const Clock::time_point epoch_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool changed_ = false;
  std::thread thread_;  // started once everything above is set
};

}  // namespace pc
