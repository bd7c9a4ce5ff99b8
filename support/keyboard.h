#pragma once
// The programs' key checks: the BIOS keyboard buffer, the keyboard
// controller's port 60h and DOS's standard-input status, each with the
// effect a PC program's call would have, the break key included.

#include <cstdint>

#include "support/run.h"

namespace support {

// A keystroke waits (or the second half of an extended key). Removes nothing.
bool key_pressed(Run& run);
// One keystroke's character; an extended key gives 0, then its scan code.
// After the break key: empties the buffer, writes "^C", ends the program (255).
std::uint8_t read_key(Run& run);
// The keyboard controller's last byte is the make code of Esc.
bool escape_pressed(Run& run);
// A character is ready on standard input. A pending break ends the program.
bool console_input_ready(Run& run);

}  // namespace support
