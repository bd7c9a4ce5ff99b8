#include "platform/real_time_ticker.h"

#include <chrono>

#include "platform/machine.h"

namespace pc {

namespace {
using Clock = std::chrono::steady_clock;

// A thread that fell this far behind (the process was stopped, the machine
// suspended) starts counting afresh instead of firing a burst of old ticks.
constexpr auto kMaxLag = std::chrono::milliseconds(250);

// Time of tick j after an epoch, at the given divisor, exact to the nanosecond.
Clock::duration tick_offset(std::int64_t j, std::uint32_t divisor) {
  const __int128 ns = __int128{j} * divisor * 1'000'000'000 / kTimerInputHz;
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(static_cast<std::int64_t>(ns)));
}
}  // namespace

RealTimeTicker::RealTimeTicker() : thread_([this] { run(); }) {}

RealTimeTicker::~RealTimeTicker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::int64_t RealTimeTicker::ticks() const {
  std::lock_guard lock(mutex_);
  return ticks_;
}

void RealTimeTicker::run() {
  std::uint32_t divisor = machine().timer_divisor();
  Clock::time_point epoch = Clock::now();
  std::int64_t j = 0;  // ticks since epoch
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const Clock::time_point due = epoch + tick_offset(j + 1, divisor);
    if (wake_.wait_until(lock, due, [this] { return stopping_; })) break;
    lock.unlock();
    machine().timer_tick();
    lock.lock();
    ++ticks_;
    ++j;
    const Clock::time_point now = Clock::now();
    const std::uint32_t current = machine().timer_divisor();
    const bool lagging = now - due > kMaxLag;
    if (current != divisor || lagging) {
      // A new rate counts from this tick on; a lagging thread from now.
      epoch = lagging ? now : due;
      divisor = current;
      j = 0;
    }
  }
}

}  // namespace pc
