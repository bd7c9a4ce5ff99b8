#include "platform/interval_timer.h"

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

bool IntervalTimer::write_channel0(std::uint8_t byte, Dots now) {
  if (!high_byte_next_) {
    low_byte_ = byte;
    high_byte_next_ = true;
    return false;
  }
  const std::uint32_t divisor = low_byte_ | (std::uint32_t{byte} << 8);
  divisor_ = divisor == 0 ? kBiosTimerDivisor : divisor;
  high_byte_next_ = false;
  epoch_ = now;
  ticks_delivered_ = 0;
  return true;
}

void IntervalTimer::deliver_ticks_until(Dots t) {
  using Wide = __int128;
  // Tick j is due when epoch + j * divisor / 1193182 s <= t, that is when
  // j * divisor * 25175000 <= (t - epoch) * 1193182.
  const Wide elapsed = Wide{t - epoch_} * kTimerInputHz;
  const Wide per_tick = Wide{divisor_} * kDotClockHz;
  while (Wide{ticks_delivered_ + 1} * per_tick <= elapsed) {
    ++ticks_delivered_;
    tick();
  }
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
