#pragma once
// The keys of a US PC keyboard: each key's set-1 make code and what the
// BIOS puts in its buffer for it, with Shift, Ctrl and Caps Lock.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "machine/input_event.h"

namespace pc {

struct PcKey {
  std::string_view name;     // "esc", "a", "f1", "up", ...
  std::uint8_t make;         // set-1 make code (the byte after E0 for grey keys)
  std::uint8_t plain;        // character without modifiers; 0 for an extended key
  std::uint8_t shifted;      // character with Shift
  std::uint8_t ctrl;         // character with Ctrl; 0 when Ctrl gives none
  bool letter;               // Caps Lock swaps plain and shifted
  bool shift_key = false;    // Shift, Ctrl, Alt, the locks: a make code, no keystroke
};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
};

// Every key of the table, in the order of their make codes' rows on the keyboard.
std::span<const PcKey> all_pc_keys();
// The key of that name, if there is one.
const PcKey* find_pc_key(std::string_view name);

// The event of pressing the key with the modifiers: its make code into port
// 60h and the BIOS keystroke (character, scan code). Ctrl-C and Ctrl-Break
// are the break key; Ctrl-Break buffers the BIOS's empty keystroke 0000h.
InputEvent press_event(const PcKey& key, Modifiers mods = {});
// The break key on its own: "ctrl-c" or "ctrl-break".
InputEvent break_event(bool ctrl_break);

}  // namespace pc
