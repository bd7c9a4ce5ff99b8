#pragma once
// The VGA as the programs use it: the BIOS video mode and its mode set, the
// DAC behind ports 3C8h and 3C9h, and the vertical retrace that the input
// status port 3DAh shows (the retrace clock). It decodes its own ports. What
// a status read asks of the machine beyond the answer (sleeping to the next
// refresh, presenting the frame, telling observers) the machine does.

#include <cstddef>
#include <cstdint>

#include "machine/hardware.h"
#include "machine/retrace_clock.h"
#include "machine/vga_dac.h"

namespace pc {

class Vga {
 public:
  // The ports written here: the DAC's index and data ports.
  static constexpr bool decodes_output(std::uint16_t port) {
    return port == kDacWriteIndexPort || port == kDacDataPort;
  }
  void port_out(std::uint16_t port, std::uint8_t value);
  // count bytes to one port in a row: a block output (REP OUTSB).
  void port_out_bytes(std::uint16_t port, const std::uint8_t* bytes, std::size_t count);

  // A read of the input status port: what it sees of the retrace.
  RetraceClock::Read read_status() { return retrace_.read_status(); }
  // The refresh a refresh_due read waited for has begun.
  void refresh_began() { retrace_.refresh_began(); }
  // The program did something else than read the status port.
  void note_other_work() { retrace_.note_other_work(); }
  std::int64_t retrace_waits() const { return retrace_.waits(); }

  // INT 10h, AH = 0, once the host has heard of it. Mode 13h clears the
  // 64 KiB video window at A000h (video_window) and blackens the DAC; any
  // other mode leaves both and sets the DAC's index to entry 0.
  void set_mode(std::uint8_t mode, std::uint8_t* video_window);
  std::uint8_t mode() const { return mode_; }
  const std::uint8_t* dac() const { return dac_.colours(); }

 private:
  std::uint8_t mode_ = kTextMode;
  VgaDac dac_;
  RetraceClock retrace_;
};

}  // namespace pc
