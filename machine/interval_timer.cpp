#include "machine/interval_timer.h"

#include <cstdio>
#include <stdexcept>

namespace pc {

namespace {
// Mode byte fields: bits 7-6 the channel, 5-4 the access (3: low then high
// byte), 3-1 the mode (3, or its alias 7), bit 0 BCD counting.
constexpr bool is_channel0_square_wave(std::uint8_t byte) {
  const int channel = byte >> 6;
  const int access = (byte >> 4) & 3;
  const int mode = (byte >> 1) & 7;
  const bool bcd = byte & 1;
  return channel == 0 && access == 3 && (mode == 3 || mode == 7) && !bcd;
}
}  // namespace

bool IntervalTimer::port_out(std::uint16_t port, std::uint8_t value, TickTime now) {
  if (port == kTimerModePort) {
    write_mode(value);
    return false;
  }
  return port == kTimerChannel0Port && write_channel0(value, now);
}

void IntervalTimer::write_mode(std::uint8_t byte) {
  if (!is_channel0_square_wave(byte)) {
    char text[112];
    std::snprintf(text, sizeof text,
                  "interval timer: mode byte %02Xh is not channel 0, low then high byte, mode 3",
                  byte);
    throw std::invalid_argument(text);
  }
  high_byte_next_ = false;
}

bool IntervalTimer::write_channel0(std::uint8_t byte, TickTime now) {
  if (!high_byte_next_) {
    low_byte_ = byte;
    high_byte_next_ = true;
    return false;
  }
  const std::uint32_t divisor = low_byte_ | (std::uint32_t{byte} << 8);
  high_byte_next_ = false;
  std::lock_guard lock(schedule_mutex_);
  divisor_ = divisor == 0 ? kBiosTimerDivisor : divisor;
  epoch_ = now;
  ticks_delivered_ = 0;
  return true;
}

std::uint32_t IntervalTimer::divisor() const {
  std::lock_guard lock(schedule_mutex_);
  return divisor_;
}

namespace {
using Wide = __int128;
// Tick j is due when epoch + j * divisor / 1193182 s <= t, that is, on a
// clock of clock_hz, when j * divisor * clock_hz <= (t - epoch) * 1193182.
Wide per_tick(std::uint32_t divisor, std::int64_t clock_hz) { return Wide{divisor} * clock_hz; }
}  // namespace

bool IntervalTimer::take_tick_due_by(TickTime t) {
  std::lock_guard lock(schedule_mutex_);
  if (Wide{ticks_delivered_ + 1} * per_tick(divisor_, clock_hz_) > Wide{t - epoch_} * kTimerInputHz)
    return false;
  ++ticks_delivered_;
  return true;
}

void IntervalTimer::deliver_ticks_until(TickTime t) {
  // The schedule is not held while a tick runs: its handler may take long,
  // and the program may write the divisor meanwhile.
  while (take_tick_due_by(t)) tick();
}

TickTime IntervalTimer::next_tick_due() const {
  std::lock_guard lock(schedule_mutex_);
  // The least t with (j + 1) * per_tick <= (t - epoch) * 1193182.
  const Wide product = Wide{ticks_delivered_ + 1} * per_tick(divisor_, clock_hz_);
  return epoch_ + static_cast<TickTime>((product + kTimerInputHz - 1) / kTimerInputHz);
}

void IntervalTimer::restart_schedule(std::int64_t now, std::int64_t clock_hz) {
  std::lock_guard lock(schedule_mutex_);
  clock_hz_ = clock_hz;
  epoch_ = now;
  ticks_delivered_ = 0;
}

void IntervalTimer::tick() {
  std::lock_guard lock(vector_mutex_);
  if (vector_.function) vector_.function(vector_.context);
}

TickHandler IntervalTimer::vector() {
  std::lock_guard lock(vector_mutex_);
  return vector_;
}

void IntervalTimer::set_vector(TickHandler handler) {
  std::lock_guard lock(vector_mutex_);
  vector_ = handler;
}

}  // namespace pc
