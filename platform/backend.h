#pragma once
// What a display backend gives the machine. The machine does all the PC
// logic (ports, BIOS, DOS, retrace, keyboard buffer); a backend only shows
// video memory through the DAC, tells and sleeps the time, and hands over
// input events. The headless backend and the window backend implement it.

#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/input_event.h"

namespace pc {

class Backend {
 public:
  virtual ~Backend() = default;

  // The BIOS mode set ran (0x13 graphics, 0x03 text). A window backend opens
  // its window on the first graphics mode; if it cannot, it ends the program.
  virtual void video_mode_changed(std::uint8_t /*mode*/) {}

  // A refresh begins: show 64000 bytes of video memory through the 768-byte DAC.
  virtual void present(const std::uint8_t* /*vram*/, const std::uint8_t* /*dac*/) {}

  // The current time, and a sleep until t (a headless backend simply jumps).
  virtual Dots now() = 0;
  virtual void sleep_until(Dots t) = 0;

  // True when the backend runs timer ticks on a real clock of its own;
  // otherwise the machine delivers due ticks inside each retrace sleep.
  virtual bool runs_own_timer() const { return false; }

  // The next pending input event, if any, without waiting.
  virtual std::optional<InputEvent> poll_event() = 0;

  // Wait for the next input event. nullopt means none will ever come (a
  // script that has run out); the machine then treats it as a stop request.
  virtual std::optional<InputEvent> wait_event() = 0;

  // A program's retrace wait begins (its first read of the input status port
  // after other work) and ends; numbered from 1. The capture tool records
  // frames and schedules scripted keys on these.
  virtual void retrace_wait_begins(std::int64_t /*wait_number*/) {}
  virtual void retrace_wait_ended(std::int64_t /*wait_number*/) {}
};

}  // namespace pc
