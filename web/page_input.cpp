#include "web/page_input.h"

#include <emscripten.h>

#include "machine/key_places.h"

namespace web {

namespace {
// What the page queued, as bits; -1 when nothing is queued.
constexpr int kPressed = 1, kShift = 2, kCtrl = 4, kAlt = 8, kCapsLock = 16, kStop = 32;

// The next queued entry: a key's code goes into code (at most capacity
// bytes with the terminating zero). The bits are the ones above.
EM_JS(int, page_next_input, (char* code, int capacity), {
  const entry = Module.page.nextInput();
  if (!entry) return -1;
  if (entry.stop) return 32;
  stringToUTF8(entry.code, code, capacity);
  return (entry.pressed ? 1 : 0) | (entry.shift ? 2 : 0) | (entry.ctrl ? 4 : 0) |
         (entry.alt ? 8 : 0) | (entry.capsLock ? 16 : 0);
});
}  // namespace

std::optional<pc::InputEvent> next_page_input() {
  for (;;) {
    char code[32];
    int bits = page_next_input(code, sizeof code);
    if (bits < 0) return std::nullopt;
    if (bits & kStop) return pc::InputEvent::stop_request(0);
    pc::Modifiers mods;
    mods.shift = (bits & kShift) != 0;
    mods.ctrl = (bits & kCtrl) != 0;
    mods.alt = (bits & kAlt) != 0;
    mods.caps_lock = (bits & kCapsLock) != 0;
    bool pressed = (bits & kPressed) != 0;
    // Keys a PC keyboard does not have are passed over.
    if (auto event = pc::key_event_at(pc::key_place_for_web_code(code), mods, pressed))
      return event;
  }
}

}  // namespace web
