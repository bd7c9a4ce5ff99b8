#pragma once
// Timer ticks on the real clock. While a RealTimeTicker is alive, a thread
// calls its tick function 1193182 / divisor times a second by the steady
// clock. Tick times count from the moment the divisor was last set, exactly
// as channel 0's ticks do, so rounding never accumulates into drift and a
// new divisor takes effect at once. Destroying the ticker stops the thread
// and waits for it: no tick runs after the destructor returns.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace pc {

class RealTimeTicker {
 public:
  using Clock = std::chrono::steady_clock;

  RealTimeTicker(std::function<void()> tick, std::uint32_t divisor);
  ~RealTimeTicker();
  RealTimeTicker(const RealTimeTicker&) = delete;
  RealTimeTicker& operator=(const RealTimeTicker&) = delete;

  // Channel 0 was given a new divisor: ticks at the new rate from now on.
  void set_divisor(std::uint32_t divisor);
  // When the next tick is due.
  Clock::time_point next_tick_due() const;

 private:
  void run();
  Clock::time_point due() const;  // with mutex_ held

  const std::function<void()> tick_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::uint32_t divisor_;
  Clock::time_point epoch_;
  std::int64_t ticks_since_epoch_ = 0;
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace pc
