/*
 * Checks keys on the run's machine; key_pressed and read_key share kept_scan_code, so an extended
 * key takes two reads.
 */
#include "support/keyboard.h"

#include <optional>
#include <ostream>

namespace support {

bool key_pressed(Run& run) {
  return run.modules.kept_scan_code.has_value() || run.machine.bios_key_available();
}

std::uint8_t read_key(Run& run) {
  auto& m = run.machine;
  std::optional<std::uint8_t>& kept_scan_code = run.modules.kept_scan_code;
  std::uint8_t character;
  if (kept_scan_code) {
    character = *kept_scan_code;
    kept_scan_code.reset();
  } else {
    pc::Keystroke k = m.bios_read_key();
    character = k.character;
    // F1 comes as character 0, scan 3Bh: this call returns 0, the next 3Bh.
    if (character == 0) kept_scan_code = k.scan;
  }
  // Tested after the read, so a break during it ends the program before a character is returned.
  if (m.break_pressed()) {
    m.empty_keyboard_buffer();
    m.console() << "^C\n" << std::flush;
    throw pc::ProgramExit{255};
  }
  return character;
}

bool escape_pressed(Run& run) {
  return run.machine.port_in(pc::kKeyboardDataPort) == pc::kEscMakeCode;
}

bool console_input_ready(Run& run) { return run.machine.dos_input_status() != 0; }

}  // namespace support
