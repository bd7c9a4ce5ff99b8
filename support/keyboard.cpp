#include "support/keyboard.h"

#include <optional>
#include <ostream>

#include "platform/machine.h"
#include "support/module_state.h"

namespace support {

namespace {
std::optional<std::uint8_t>& kept_scan_code() { return module_state().kept_scan_code; }
}  // namespace

bool key_pressed() { return kept_scan_code().has_value() || pc::machine().bios_key_available(); }

std::uint8_t read_key() {
  auto& m = pc::machine();
  std::uint8_t character;
  if (kept_scan_code()) {
    character = *kept_scan_code();
    kept_scan_code().reset();
  } else {
    pc::Keystroke k = m.bios_read_key();
    character = k.character;
    if (character == 0) kept_scan_code() = k.scan;
  }
  if (m.break_pressed()) {
    m.empty_keyboard_buffer();
    m.console() << "^C\n" << std::flush;
    throw pc::ProgramExit{255};
  }
  return character;
}

bool escape_pressed() { return pc::machine().port_in(pc::kKeyboardDataPort) == pc::kEscMakeCode; }

bool console_input_ready() { return pc::machine().dos_input_status() != 0; }

}  // namespace support
