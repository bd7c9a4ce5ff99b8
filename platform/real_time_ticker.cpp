#include "platform/real_time_ticker.h"

#include "platform/interval_timer.h"

namespace pc {

namespace {
// A thread that fell this far behind (the process was stopped, the machine
// suspended) starts counting afresh instead of firing a burst of old ticks.
constexpr auto kMaxLag = std::chrono::milliseconds(250);

// Time of tick j after an epoch, at the given divisor, exact to the nanosecond.
RealTimeTicker::Clock::duration tick_offset(std::int64_t j, std::uint32_t divisor) {
  const __int128 ns = __int128{j} * divisor * 1'000'000'000 / kTimerInputHz;
  return std::chrono::duration_cast<RealTimeTicker::Clock::duration>(
      std::chrono::nanoseconds(static_cast<std::int64_t>(ns)));
}
}  // namespace

RealTimeTicker::RealTimeTicker(std::function<void()> tick, std::uint32_t divisor)
    : tick_(std::move(tick)), divisor_(divisor), epoch_(Clock::now()), thread_([this] { run(); }) {}

RealTimeTicker::~RealTimeTicker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RealTimeTicker::set_divisor(std::uint32_t divisor) {
  {
    std::lock_guard lock(mutex_);
    divisor_ = divisor;
    epoch_ = Clock::now();
    ticks_since_epoch_ = 0;
  }
  wake_.notify_all();
}

RealTimeTicker::Clock::time_point RealTimeTicker::next_tick_due() const {
  std::lock_guard lock(mutex_);
  return due();
}

RealTimeTicker::Clock::time_point RealTimeTicker::due() const {
  return epoch_ + tick_offset(ticks_since_epoch_ + 1, divisor_);
}

void RealTimeTicker::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const Clock::time_point due_at = due();
    // Wakes at the tick, at a stop, or when a new divisor moves the tick.
    wake_.wait_until(lock, due_at, [&] { return stopping_ || due() != due_at; });
    if (stopping_) break;
    if (due() != due_at || Clock::now() < due_at) continue;
    ++ticks_since_epoch_;
    lock.unlock();
    tick_();
    lock.lock();
    const Clock::time_point now = Clock::now();
    if (now - due_at > kMaxLag) {
      epoch_ = now;
      ticks_since_epoch_ = 0;
    }
  }
}

}  // namespace pc
