#pragma once
// Input as the keyboard hardware and the BIOS see it.

#include <cstdint>

namespace pc {

// One entry of the BIOS keyboard buffer. An extended key (arrow, function
// key) has character 0 and is told apart by its scan code.
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

struct InputEvent {
  enum class Kind : std::uint8_t {
    key_down,  // make code into port 60h, keystroke into the BIOS buffer
    key_up,    // release code (make code with bit 7) into port 60h
    stop,      // close button, signal, or the end of a capture
  };
  Kind kind = Kind::key_down;
  std::uint8_t make_code = 0;   // set-1 make code (last byte of it for E0 keys)
  bool has_keystroke = true;    // key_down: whether the BIOS buffers a keystroke
  Keystroke keystroke{};        // key_down: what the BIOS buffers
  bool break_key = false;       // key_down: Ctrl-Break or Ctrl-C
  int exit_code = 0;            // stop: the exit code the executable reports

  static InputEvent down(std::uint8_t make, Keystroke k, bool is_break = false) {
    InputEvent e;
    e.kind = Kind::key_down;
    e.make_code = make;
    e.keystroke = k;
    e.break_key = is_break;
    return e;
  }
  static InputEvent up(std::uint8_t make) {
    InputEvent e;
    e.kind = Kind::key_up;
    e.make_code = make;
    e.has_keystroke = false;
    return e;
  }
  static InputEvent stop_request(int code) {
    InputEvent e;
    e.kind = Kind::stop;
    e.has_keystroke = false;
    e.exit_code = code;
    return e;
  }
};

}  // namespace pc
