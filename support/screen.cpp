#include "support/screen.h"

#include <cstring>
#include <optional>
#include <ostream>

#include "platform/machine.h"

namespace support {

namespace {
// The scan code of an extended key whose character 0 read_key has returned.
std::optional<std::uint8_t> kept_scan_code;
constexpr std::uint8_t kEscMakeCode = 0x01;
}  // namespace

void init_graphics(const Palette& palette) {
  auto& m = pc::machine();
  m.bios_set_video_mode(pc::kGraphicsMode);
  m.port_out(pc::kDacWriteIndexPort, 0);
  for (std::uint8_t value : palette) m.port_out(pc::kDacDataPort, value);
}

void set_graphics_mode() { pc::machine().bios_set_video_mode(pc::kGraphicsMode); }

void upload_colours(std::uint8_t first, int count, const std::uint8_t* source) {
  auto& m = pc::machine();
  m.port_out(pc::kDacWriteIndexPort, first);
  for (int i = 0; i < count * 3; ++i) m.port_out(pc::kDacDataPort, source[i]);
}

void wait_retrace() {
  auto& m = pc::machine();
  while (m.port_in(pc::kInputStatusPort) & pc::kRetraceBit) {
  }
  while (!(m.port_in(pc::kInputStatusPort) & pc::kRetraceBit)) {
  }
}

void wait_in_retrace() {
  auto& m = pc::machine();
  while (!(m.port_in(pc::kInputStatusPort) & pc::kRetraceBit)) {
  }
}

void copy_to_screen(Segment screen_buffer) {
  auto& m = pc::machine();
  const std::uint8_t* from = m.segment_pointer(screen_buffer, kScreenBytes);
  std::uint8_t* to = m.video_memory();
  for (std::size_t i = 0; i < kScreenBytes; i += 4) std::memcpy(to + i, from + i, 4);
}

void text_mode() { pc::machine().bios_set_video_mode(pc::kTextMode); }

bool key_pressed() { return kept_scan_code.has_value() || pc::machine().bios_key_available(); }

std::uint8_t read_key() {
  auto& m = pc::machine();
  std::uint8_t character;
  if (kept_scan_code) {
    character = *kept_scan_code;
    kept_scan_code.reset();
  } else {
    pc::Keystroke k = m.bios_read_key();
    character = k.character;
    if (character == 0) kept_scan_code = k.scan;
  }
  if (m.break_pressed()) {
    m.empty_keyboard_buffer();
    m.console() << "^C\n" << std::flush;
    throw pc::ProgramExit{255};
  }
  return character;
}

bool escape_pressed() { return pc::machine().port_in(pc::kKeyboardDataPort) == kEscMakeCode; }

bool console_input_ready() { return pc::machine().dos_input_status() != 0; }

void reset_keyboard_reader() { kept_scan_code.reset(); }

}  // namespace support
