#pragma once
// The keyboard as a program sees it: the keyboard controller's data port
// 60h (the last scan code: a make code, or a release code with bit 7 set),
// the BIOS keyboard buffer of 15 keystrokes, and the break flag that
// Ctrl-Break or Ctrl-C raises.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "machine/input_event.h"

namespace pc {

inline constexpr std::size_t kBiosKeyboardCapacity = 15;

class Keyboard {
 public:
  // A key event from the keyboard controller. A keystroke that finds the
  // buffer full is dropped (the PC beeps).
  void deliver(const InputEvent& event);

  std::uint8_t data_port() const { return data_port_; }
  bool break_pressed() const { return break_pressed_; }

  bool keystroke_waiting() const { return !buffer_.empty(); }
  // The oldest keystroke; only while one is waiting.
  Keystroke take_keystroke();
  void empty_buffer() { buffer_.clear(); }
  std::size_t buffered() const { return buffer_.size(); }

 private:
  std::deque<Keystroke> buffer_;
  std::uint8_t data_port_ = 0;
  bool break_pressed_ = false;
};

}  // namespace pc
