/*
 * Passes port writes on to the DAC, ignoring other ports, and carries out what a mode set does to
 * video memory and colours.
 */
#include "machine/vga.h"

#include <cstring>

namespace pc {

void Vga::port_out(std::uint16_t port, std::uint8_t value) {
  if (port == kDacWriteIndexPort)
    dac_.write_index(value);
  else if (port == kDacDataPort)
    dac_.write_data(value);
}

void Vga::port_out_bytes(std::uint16_t port, const std::uint8_t* bytes, std::size_t count) {
  if (port == kDacDataPort) {
    dac_.write_data(bytes, count);
    return;
  }
  // Bytes sent to the index port each select an entry, so the last one stands.
  for (std::size_t i = 0; i < count; ++i) port_out(port, bytes[i]);
}

void Vga::set_mode(std::uint8_t mode, std::uint8_t* video_window) {
  mode_ = mode;
  if (mode == kGraphicsMode) {
    std::memset(video_window, 0, 0x10000);
    dac_.blacken();
  } else {
    dac_.write_index(0);
  }
}

}  // namespace pc
