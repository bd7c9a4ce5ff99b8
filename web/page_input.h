#pragma once
// Input from the page: its keydown and keyup events (looked up by
// KeyboardEvent.code in the hosts' one key table, so they are the PC keys
// the window gives), its taps, and its requests to stop the program.

#include <optional>

#include "machine/input_event.h"

namespace web {

// The next input the page has queued that the PC sees, if any.
std::optional<pc::InputEvent> next_page_input();

}  // namespace web
