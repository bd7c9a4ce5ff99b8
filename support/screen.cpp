/*
 * Drives the display through BIOS mode calls, VGA ports and video memory, keeping no state of its
 * own.
 */
#include "support/screen.h"

#include <cstring>

namespace support {

void init_graphics(Run& run, const Palette& palette) {
  auto& m = run.machine;
  m.bios_set_video_mode(pc::kGraphicsMode);
  // The DAC moves to the next entry after three data bytes, so one index write serves the whole
  // palette.
  m.port_out(pc::kDacWriteIndexPort, 0);
  m.port_out_bytes(pc::kDacDataPort, palette.data(), palette.size());
}

void set_graphics_mode(Run& run) { run.machine.bios_set_video_mode(pc::kGraphicsMode); }

void upload_colours(Run& run, std::uint8_t first, int count, const std::uint8_t* source) {
  auto& m = run.machine;
  m.port_out(pc::kDacWriteIndexPort, first);
  m.port_out_bytes(pc::kDacDataPort, source, static_cast<std::size_t>(count) * 3);
}

void wait_retrace(Run& run) {
  auto& m = run.machine;
  // Without this first loop, a call made during a retrace would return at once, and two frames
  // could share it.
  while (m.port_in(pc::kInputStatusPort) & pc::kRetraceBit) {
  }
  while (!(m.port_in(pc::kInputStatusPort) & pc::kRetraceBit)) {
  }
}

void wait_in_retrace(Run& run) {
  auto& m = run.machine;
  while (!(m.port_in(pc::kInputStatusPort) & pc::kRetraceBit)) {
  }
}

void copy_to_screen(Run& run, Segment screen_buffer) {
  auto& m = run.machine;
  const std::uint8_t* from = m.segment_pointer(screen_buffer, kScreenBytes);
  std::uint8_t* to = m.video_memory();
  // 64000 is a multiple of 4, so the last move ends exactly on the frame's last byte.
  for (std::size_t i = 0; i < kScreenBytes; i += 4) std::memcpy(to + i, from + i, 4);
}

void text_mode(Run& run) { run.machine.bios_set_video_mode(pc::kTextMode); }

}  // namespace support
