#pragma once
// Channel 0 of the programmable interval timer and the user tick vector 1Ch
// that its interrupt runs. Channel 0 ticks 1193182 / divisor times a second;
// a program sets the divisor with a mode byte on port 43h and then the low
// and high bytes on port 40h. The handler in vector 1Ch is read and replaced
// as one unit, and a program can hold the ticks off (as CLI..STI does) while
// it reads what the handler writes.
//
// The timer keeps the tick schedule: when each tick falls, and which have
// been delivered. Who delivers them is the machine's choice: the machine
// itself inside retrace waits, by the backend's clock, or a real-time
// ticker thread that asks when the next tick is due, by the steady clock.
// Either way the schedule counts in the clock of whoever delivers: the
// machine's dots, or the ticker's nanoseconds. Times below are in it.

#include <cstdint>
#include <mutex>

#include "machine/clock.h"
#include "machine/hardware.h"

namespace pc {

inline constexpr std::uint32_t kTimerInputHz = 1'193'182;
// The BIOS's divisor: a written 0 means 65536, 18.2 ticks a second.
inline constexpr std::uint32_t kBiosTimerDivisor = 65536;

// A time on the schedule's clock: the machine's dots, or the ticker's nanoseconds.
using TickTime = std::int64_t;

// The handler in vector 1Ch: a plain function and its context. A null
// function is the BIOS's own empty handler.
struct TickHandler {
  void (*function)(void* context) = nullptr;
  void* context = nullptr;
  friend bool operator==(const TickHandler&, const TickHandler&) = default;
};

class IntervalTimer {
 public:
  // The ports written here: the mode port and channel 0.
  static constexpr bool decodes_output(std::uint16_t port) {
    return port == kTimerModePort || port == kTimerChannel0Port;
  }
  // A write to one of them at time now; true when it completed a new divisor.
  bool port_out(std::uint16_t port, std::uint8_t value, TickTime now);

  // Port 43h. Only the one mode the programs use is modelled: channel 0,
  // low byte then high byte, mode 3 (square wave), binary counting. Any
  // other byte is a program this machine cannot run faithfully: it throws
  // std::invalid_argument rather than tick at a rate nobody asked for.
  void write_mode(std::uint8_t byte);
  // Port 40h: the low byte, then the high byte. True when this byte
  // completed a new divisor; its ticks then count from now.
  bool write_channel0(std::uint8_t byte, TickTime now);
  // 1..65536.
  std::uint32_t divisor() const;

  // Ticks of channel 0 run from the moment its divisor was last written:
  // tick j falls at that time + j * divisor / 1193182 s. Delivers, in order,
  // every tick due at or before t that has not been delivered yet (exactly,
  // in integers).
  void deliver_ticks_until(TickTime t);
  // The earliest time at which the next undelivered tick is due.
  TickTime next_tick_due() const;
  // Ticks count afresh from now at the same divisor, on a clock of clock_hz
  // counts a second: for a new deliverer, or one that fell so far behind
  // that old ticks no longer matter.
  void restart_schedule(std::int64_t now, std::int64_t clock_hz);

  // One tick: runs the handler in vector 1Ch with the ticks held off.
  void tick();
  TickHandler vector();
  void set_vector(TickHandler handler);
  std::unique_lock<std::recursive_mutex> hold_ticks() {
    return std::unique_lock<std::recursive_mutex>(vector_mutex_);
  }

 private:
  // Takes the next tick due at or before t off the schedule; false if none.
  bool take_tick_due_by(TickTime t);

  bool high_byte_next_ = false;
  std::uint8_t low_byte_ = 0;
  // The schedule, which the deliverer's thread reads while the program's
  // thread may write the divisor.
  mutable std::mutex schedule_mutex_;
  std::uint32_t divisor_ = kBiosTimerDivisor;
  std::int64_t clock_hz_ = kDotClockHz;
  TickTime epoch_ = 0;
  std::int64_t ticks_delivered_ = 0;

  TickHandler vector_{};
  std::recursive_mutex vector_mutex_;  // recursive: a handler may read the vector
};

}  // namespace pc
