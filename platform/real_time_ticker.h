#pragma once
// A real-time source for the machine's timer ticks. While a RealTimeTicker
// is alive, a thread calls pc::machine().timer_tick() at 1193182 / divisor
// times a second by the steady clock, re-reading channel 0's divisor at every
// tick. Tick times are computed from the moment the divisor was last seen
// to change, so rounding never accumulates into drift. A backend that owns
// one reports runs_own_timer() true. Destroying it stops the thread and
// waits for it; no tick runs after the destructor returns. (So it must not
// be destroyed while the ticks are held off: its last tick would wait for
// the hold.)

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pc {

class RealTimeTicker {
 public:
  RealTimeTicker();
  ~RealTimeTicker();
  RealTimeTicker(const RealTimeTicker&) = delete;
  RealTimeTicker& operator=(const RealTimeTicker&) = delete;

  // Ticks delivered so far.
  std::int64_t ticks() const;

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::int64_t ticks_ = 0;
  std::thread thread_;
};

}  // namespace pc
