#pragma once
// What a host gives the machine: the port. The machine does all the PC
// logic (ports, BIOS, DOS, retrace, keyboard buffer, timer); a backend only
// hears of mode changes, shows video memory through the DAC, tells and
// sleeps the time, and hands over input events. The headless backend, the
// window and the web page each implement these six functions.

#include <cstdint>
#include <optional>

#include "machine/clock.h"
#include "machine/input_event.h"

namespace pc {

class Backend {
 public:
  virtual ~Backend() = default;

  // The BIOS mode set is about to run (0x13 graphics, 0x03 text). A window
  // opens on the first graphics mode; if it cannot, it ends the program
  // (throws ProgramExit) before the mode set changes anything.
  virtual void video_mode_changed(std::uint8_t mode) = 0;

  // A refresh begins: show 64000 bytes of video memory through the 768-byte DAC.
  virtual void present(const std::uint8_t* vram, const std::uint8_t* dac) = 0;

  // The current time, and a sleep until t (virtual time simply jumps).
  virtual Dots now() = 0;
  virtual void sleep_until(Dots t) = 0;

  // The next pending input event, if any, without waiting.
  virtual std::optional<InputEvent> poll_event() = 0;

  // Waits for the next input event. nullopt means none will ever come; the
  // machine then takes it as a stop request.
  virtual std::optional<InputEvent> wait_event() = 0;
};

}  // namespace pc
