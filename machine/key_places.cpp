/*
 * Turns a host's key into the input event a PC would see, in two steps. A lookup by USB usage or
 * web code finds the place in one constant table, and key_event_at then combines that place with
 * the modifiers and the press or release. The lookups return null for an unknown key and
 * key_event_at accepts null, so a result can be passed straight on.
 */
#include "machine/key_places.h"

namespace pc {

namespace {
// In the order of their USB usages. The keypad's Enter and / send
// E0-prefixed codes on a PC whose last byte, and BIOS keystroke, are those
// of the main Enter and / keys. Pause halts a PC until the next key, which
// nothing here models; with Ctrl it is the break key.
constexpr KeyPlace kPlaces[] = {
    {4, "KeyA", "a"}, {5, "KeyB", "b"}, {6, "KeyC", "c"}, {7, "KeyD", "d"},
    {8, "KeyE", "e"}, {9, "KeyF", "f"}, {10, "KeyG", "g"}, {11, "KeyH", "h"},
    {12, "KeyI", "i"}, {13, "KeyJ", "j"}, {14, "KeyK", "k"}, {15, "KeyL", "l"},
    {16, "KeyM", "m"}, {17, "KeyN", "n"}, {18, "KeyO", "o"}, {19, "KeyP", "p"},
    {20, "KeyQ", "q"}, {21, "KeyR", "r"}, {22, "KeyS", "s"}, {23, "KeyT", "t"},
    {24, "KeyU", "u"}, {25, "KeyV", "v"}, {26, "KeyW", "w"}, {27, "KeyX", "x"},
    {28, "KeyY", "y"}, {29, "KeyZ", "z"},
    {30, "Digit1", "1"}, {31, "Digit2", "2"}, {32, "Digit3", "3"}, {33, "Digit4", "4"},
    {34, "Digit5", "5"}, {35, "Digit6", "6"}, {36, "Digit7", "7"}, {37, "Digit8", "8"},
    {38, "Digit9", "9"}, {39, "Digit0", "0"},
    {40, "Enter", "enter"}, {41, "Escape", "esc"}, {42, "Backspace", "backspace"},
    {43, "Tab", "tab"}, {44, "Space", "space"}, {45, "Minus", "minus"},
    {46, "Equal", "equals"}, {47, "BracketLeft", "leftbracket"},
    {48, "BracketRight", "rightbracket"}, {49, "Backslash", "backslash"},
    {51, "Semicolon", "semicolon"}, {52, "Quote", "apostrophe"}, {53, "Backquote", "grave"},
    {54, "Comma", "comma"}, {55, "Period", "period"}, {56, "Slash", "slash"},
    {57, "CapsLock", "capslock"},
    {58, "F1", "f1"}, {59, "F2", "f2"}, {60, "F3", "f3"}, {61, "F4", "f4"},
    {62, "F5", "f5"}, {63, "F6", "f6"}, {64, "F7", "f7"}, {65, "F8", "f8"},
    {66, "F9", "f9"}, {67, "F10", "f10"}, {68, "F11", "f11"}, {69, "F12", "f12"},
    {71, "ScrollLock", "scrolllock"}, {72, "Pause", kPauseKey},
    {73, "Insert", "insert"}, {74, "Home", "home"}, {75, "PageUp", "pageup"},
    {76, "Delete", "delete"}, {77, "End", "end"}, {78, "PageDown", "pagedown"},
    {79, "ArrowRight", "right"}, {80, "ArrowLeft", "left"}, {81, "ArrowDown", "down"},
    {82, "ArrowUp", "up"}, {83, "NumLock", "numlock"},
    {84, "NumpadDivide", "slash"}, {88, "NumpadEnter", "enter"},
    {224, "ControlLeft", "ctrl"}, {225, "ShiftLeft", "leftshift"}, {226, "AltLeft", "alt"},
    {228, "ControlRight", "ctrl"}, {229, "ShiftRight", "rightshift"}, {230, "AltRight", "alt"},
};
}  // namespace

// The span and the pointers from the lookups below refer to the static table, so they stay valid
// and nobody frees them.
std::span<const KeyPlace> all_key_places() { return kPlaces; }

// A linear search by value, since usages have gaps: 50 and 70, for example, have no entry and give
// null.
const KeyPlace* key_place_for_usb_usage(int usage) {
  for (const KeyPlace& p : kPlaces)
    if (p.usb_usage == usage) return &p;
  return nullptr;
}

const KeyPlace* key_place_for_web_code(std::string_view code) {
  for (const KeyPlace& p : kPlaces)
    if (p.web_code == code) return &p;
  return nullptr;
}

// Places that share a PC name reach the same key: usages 56 and 84 both look up "slash".
const PcKey* pc_key_at(const KeyPlace& place) { return find_pc_key(place.pc_name); }

std::optional<InputEvent> key_event_at(const KeyPlace* place, Modifiers mods, bool pressed) {
  if (!place) return std::nullopt;
  // Pause is tested before the table lookup, which has no key for it and would drop Ctrl-Break as
  // well. Only a press with Ctrl gives an event; its release gives none.
  if (place->pc_name == kPauseKey) {
    if (!pressed || !mods.ctrl) return std::nullopt;
    return break_event(true);
  }
  const PcKey* key = pc_key_at(*place);
  if (!key) return std::nullopt;
  // A release needs just the make code, so modifiers matter only for a press.
  if (!pressed) return InputEvent::up(key->make);
  return press_event(*key, mods);
}

}  // namespace pc
