#include "machine/real_time_ticker.h"

namespace pc {

namespace {
// A thread that fell this far behind (the process was stopped, the machine
// suspended) starts counting afresh instead of firing a burst of old ticks.
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kMaxLag = kNanosecondsPerSecond / 4;  // 250 ms
}  // namespace

RealTimeTicker::RealTimeTicker(IntervalTimer& timer) : timer_(timer), epoch_(Clock::now()) {
  timer_.restart_schedule(now(), kNanosecondsPerSecond);
  thread_ = std::thread([this] { run(); });
}

RealTimeTicker::~RealTimeTicker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::int64_t RealTimeTicker::now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - epoch_).count();
}

void RealTimeTicker::schedule_changed() {
  {
    std::lock_guard lock(mutex_);
    changed_ = true;
  }
  wake_.notify_all();
}

RealTimeTicker::Clock::time_point RealTimeTicker::next_tick_due() const { return at(timer_.next_tick_due()); }

RealTimeTicker::Clock::time_point RealTimeTicker::at(std::int64_t ns) const {
  return epoch_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

void RealTimeTicker::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const std::int64_t due = timer_.next_tick_due();
    const Clock::time_point due_at = at(due);
    // Wakes at the tick, at a stop, or when a new divisor moves the tick.
    wake_.wait_until(lock, due_at, [&] { return stopping_ || changed_; });
    if (stopping_) break;
    if (changed_) {
      changed_ = false;
      continue;
    }
    if (Clock::now() < due_at) continue;
    lock.unlock();
    const std::int64_t at = now();
    if (at - due > kMaxLag) {  // one tick for the lot, then on from now
      timer_.deliver_ticks_until(due);
      timer_.restart_schedule(at, kNanosecondsPerSecond);
    } else {
      timer_.deliver_ticks_until(at);
    }
    lock.lock();
  }
}

}  // namespace pc
