/*
 * Turns key events into the state a program polls: last scan code, queued keystrokes and a break
 * flag that stays set.
 */
#include "machine/keyboard.h"

namespace pc {

void Keyboard::deliver(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::key_down:
      data_port_ = event.make_code;
      if (event.break_key) break_pressed_ = true;
      // A full buffer loses only the keystroke; the port has already changed.
      if (event.has_keystroke && buffer_.size() < kBiosKeyboardCapacity)
        buffer_.push_back(event.keystroke);
      break;
    case InputEvent::Kind::key_up:
      // Esc, make code 01h, reads as 81h once released.
      data_port_ = static_cast<std::uint8_t>(event.make_code | 0x80);
      break;
    case InputEvent::Kind::stop:
      break;  // not a key: the machine handles it
  }
}

Keystroke Keyboard::take_keystroke() {
  Keystroke k = buffer_.front();
  buffer_.pop_front();
  return k;
}

}  // namespace pc
