/*
 * Turns a named key and the modifiers held with it into the input event the machine receives. A
 * table built at compile time gives each key its make code and characters; find_pc_key() searches
 * it by name, and press_event() takes an entry and works out the BIOS keystroke from it. The table
 * is constant, so pointers and spans into it stay good for the whole run.
 */
#include "machine/pc_keys.h"

#include <array>

namespace pc {

namespace {
constexpr std::uint8_t kEsc = 27;

constexpr PcKey key(std::string_view name, std::uint8_t make, char plain, char shifted,
                    std::uint8_t ctrl = 0, bool letter = false) {
  return {name, make, static_cast<std::uint8_t>(plain), static_cast<std::uint8_t>(shifted), ctrl,
          letter};
}
// c must be a lower-case letter. The name is a one-character view into the string literal, which
// lives as long as the program. The Ctrl code is the letter's place in the alphabet: 'c' gives 3.
constexpr PcKey letter(char c, std::uint8_t make) {
  return key(std::string_view(&"abcdefghijklmnopqrstuvwxyz"[c - 'a'], 1), make, c,
             static_cast<char>(c - 'a' + 'A'), static_cast<std::uint8_t>(c - 'a' + 1), true);
}
constexpr PcKey extended(std::string_view name, std::uint8_t make) {
  return {name, make, 0, 0, 0, false};
}

constexpr PcKey shift_key(std::string_view name, std::uint8_t make) {
  return {name, make, 0, 0, 0, false, true};
}

// Entries that give no Ctrl character keep 0, which press_event() takes as no keystroke.
// Shift-Tab's 0 is different: it goes out as character 0 with scan code 0Fh.
constexpr std::array kKeys = {
    key("esc", 0x01, kEsc, kEsc, kEsc),
    key("1", 0x02, '1', '!'), key("2", 0x03, '2', '@'), key("3", 0x04, '3', '#'),
    key("4", 0x05, '4', '$'), key("5", 0x06, '5', '%'), key("6", 0x07, '6', '^', 0x1E),
    key("7", 0x08, '7', '&'), key("8", 0x09, '8', '*'), key("9", 0x0A, '9', '('),
    key("0", 0x0B, '0', ')'), key("minus", 0x0C, '-', '_', 0x1F), key("equals", 0x0D, '=', '+'),
    key("backspace", 0x0E, 8, 8, 0x7F), key("tab", 0x0F, 9, 0),
    letter('q', 0x10), letter('w', 0x11), letter('e', 0x12), letter('r', 0x13),
    letter('t', 0x14), letter('y', 0x15), letter('u', 0x16), letter('i', 0x17),
    letter('o', 0x18), letter('p', 0x19),
    key("leftbracket", 0x1A, '[', '{', 0x1B), key("rightbracket", 0x1B, ']', '}', 0x1D),
    key("enter", 0x1C, 13, 13, 10),
    letter('a', 0x1E), letter('s', 0x1F), letter('d', 0x20), letter('f', 0x21),
    letter('g', 0x22), letter('h', 0x23), letter('j', 0x24), letter('k', 0x25),
    letter('l', 0x26),
    key("semicolon", 0x27, ';', ':'), key("apostrophe", 0x28, '\'', '"'),
    key("grave", 0x29, '`', '~'), key("backslash", 0x2B, '\\', '|', 0x1C),
    letter('z', 0x2C), letter('x', 0x2D), letter('c', 0x2E), letter('v', 0x2F),
    letter('b', 0x30), letter('n', 0x31), letter('m', 0x32),
    key("comma", 0x33, ',', '<'), key("period", 0x34, '.', '>'), key("slash", 0x35, '/', '?'),
    key("space", 0x39, ' ', ' ', ' '),
    extended("f1", 0x3B), extended("f2", 0x3C), extended("f3", 0x3D), extended("f4", 0x3E),
    extended("f5", 0x3F), extended("f6", 0x40), extended("f7", 0x41), extended("f8", 0x42),
    extended("f9", 0x43), extended("f10", 0x44), extended("f11", 0x57), extended("f12", 0x58),
    extended("home", 0x47), extended("up", 0x48), extended("pageup", 0x49),
    extended("left", 0x4B), extended("right", 0x4D), extended("end", 0x4F),
    extended("down", 0x50), extended("pagedown", 0x51), extended("insert", 0x52),
    extended("delete", 0x53),
    shift_key("leftshift", 0x2A), shift_key("rightshift", 0x36), shift_key("ctrl", 0x1D),
    shift_key("alt", 0x38), shift_key("capslock", 0x3A), shift_key("numlock", 0x45),
    shift_key("scrolllock", 0x46),
};

// With Shift, Ctrl or Alt the BIOS reports function keys under scan codes
// of their own: F1..F10 at 54h, 5Eh, 68h; F11 and F12 at 85h..8Ch.
std::uint8_t function_key_scan(const PcKey& k, const Modifiers& mods) {
  // The caller must have checked is_function_key(): any other make code would be taken for F11 or
  // F12 and give a wrong index.
  bool low = k.make >= 0x3B && k.make <= 0x44;
  int index = low ? k.make - 0x3B : k.make - 0x57;  // 0..9 or 0..1
  if (low) {
    // Alt wins over Ctrl, and Ctrl over Shift, when several are held. Shift-F3 has index 2 and
    // gives 56h.
    if (mods.alt) return static_cast<std::uint8_t>(0x68 + index);
    if (mods.ctrl) return static_cast<std::uint8_t>(0x5E + index);
    if (mods.shift) return static_cast<std::uint8_t>(0x54 + index);
    return k.make;
  }
  if (mods.alt) return static_cast<std::uint8_t>(0x8B + index);
  if (mods.ctrl) return static_cast<std::uint8_t>(0x89 + index);
  if (mods.shift) return static_cast<std::uint8_t>(0x87 + index);
  // Unlike F1 to F10, these two do not report their make codes even without modifiers: F12 alone
  // gives 86h.
  return static_cast<std::uint8_t>(0x85 + index);
}

bool is_function_key(const PcKey& k) {
  return (k.make >= 0x3B && k.make <= 0x44) || k.make == 0x57 || k.make == 0x58;
}
}  // namespace

std::span<const PcKey> all_pc_keys() { return kKeys; }

const PcKey* find_pc_key(std::string_view name) {
  for (const PcKey& k : kKeys)
    if (k.name == name) return &k;
  return nullptr;
}

InputEvent press_event(const PcKey& k, Modifiers mods) {
  if (k.shift_key) {
    InputEvent e = InputEvent::down(k.make, {});
    e.has_keystroke = false;  // the BIOS only notes the shift state
    return e;
  }
  // Tested ahead of Alt, so Ctrl-Alt-C is the break key as well.
  if (mods.ctrl && k.make == 0x2E) return break_event(false);  // Ctrl-C
  // Must come before the test for plain == 0, which function keys also meet and which would ignore
  // the modifiers.
  if (is_function_key(k)) return InputEvent::down(k.make, {0, function_key_scan(k, mods)});
  if (k.plain == 0) return InputEvent::down(k.make, {0, k.make});  // grey keys
  // Alt sets the character to 0 and leaves the scan code to tell the key; it takes precedence over
  // Ctrl.
  if (mods.alt) return InputEvent::down(k.make, {0, k.make});
  std::uint8_t c;
  if (mods.ctrl) {
    if (k.ctrl == 0) {
      InputEvent none = InputEvent::down(k.make, {});
      none.has_keystroke = false;  // the BIOS buffers nothing for it
      return none;
    }
    c = k.ctrl;
  } else {
    // For letters Shift and Caps Lock cancel out: with both on, 'a' stays 'a'. Caps Lock leaves
    // other keys alone, so '1' needs Shift to give '!'.
    bool upper = mods.shift != (k.letter && mods.caps_lock);
    c = upper ? k.shifted : k.plain;
  }
  return InputEvent::down(k.make, {c, k.make});
}

InputEvent break_event(bool ctrl_break) {
  // Ctrl-Break is Ctrl with the Pause/Break key (make code 46h, after E0).
  if (ctrl_break) return InputEvent::down(0x46, {0, 0}, /*is_break=*/true);
  return InputEvent::down(0x2E, {3, 0x2E}, /*is_break=*/true);
}

}  // namespace pc
