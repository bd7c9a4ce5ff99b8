/*
 * Translates SDL key events into the PC keyboard's own. pc_key_event() is the way in: it finds the
 * PC key by scancode, through a table of names and find_pc_key(), then builds a press with its
 * modifiers or a release. Scancodes name a key's position, not its letter, so the host's keyboard
 * layout plays no part. A key without an entry in the table yields no event.
 */
#include "platform/window_keymap.h"

#include <string_view>

namespace pc {

namespace {
// Ties one SDL key to the name by which find_pc_key() knows the PC key. Several scancodes may
// share a name, as both Ctrl keys do with "ctrl", but each scancode should appear once, since the
// search stops at the first match.
struct Mapping {
  SDL_Scancode scancode;
  std::string_view pc_name;
};

// Keys in the order of their SDL scancodes. The keypad's Enter and / send
// E0-prefixed codes on a PC whose last byte, and BIOS keystroke, are those
// of the main Enter and / keys.
constexpr Mapping kMappings[] = {
    {SDL_SCANCODE_A, "a"}, {SDL_SCANCODE_B, "b"}, {SDL_SCANCODE_C, "c"}, {SDL_SCANCODE_D, "d"},
    {SDL_SCANCODE_E, "e"}, {SDL_SCANCODE_F, "f"}, {SDL_SCANCODE_G, "g"}, {SDL_SCANCODE_H, "h"},
    {SDL_SCANCODE_I, "i"}, {SDL_SCANCODE_J, "j"}, {SDL_SCANCODE_K, "k"}, {SDL_SCANCODE_L, "l"},
    {SDL_SCANCODE_M, "m"}, {SDL_SCANCODE_N, "n"}, {SDL_SCANCODE_O, "o"}, {SDL_SCANCODE_P, "p"},
    {SDL_SCANCODE_Q, "q"}, {SDL_SCANCODE_R, "r"}, {SDL_SCANCODE_S, "s"}, {SDL_SCANCODE_T, "t"},
    {SDL_SCANCODE_U, "u"}, {SDL_SCANCODE_V, "v"}, {SDL_SCANCODE_W, "w"}, {SDL_SCANCODE_X, "x"},
    {SDL_SCANCODE_Y, "y"}, {SDL_SCANCODE_Z, "z"},
    {SDL_SCANCODE_1, "1"}, {SDL_SCANCODE_2, "2"}, {SDL_SCANCODE_3, "3"}, {SDL_SCANCODE_4, "4"},
    {SDL_SCANCODE_5, "5"}, {SDL_SCANCODE_6, "6"}, {SDL_SCANCODE_7, "7"}, {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"}, {SDL_SCANCODE_0, "0"},
    {SDL_SCANCODE_RETURN, "enter"}, {SDL_SCANCODE_ESCAPE, "esc"},
    {SDL_SCANCODE_BACKSPACE, "backspace"}, {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_SPACE, "space"}, {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_EQUALS, "equals"}, {SDL_SCANCODE_LEFTBRACKET, "leftbracket"},
    {SDL_SCANCODE_RIGHTBRACKET, "rightbracket"}, {SDL_SCANCODE_BACKSLASH, "backslash"},
    {SDL_SCANCODE_SEMICOLON, "semicolon"}, {SDL_SCANCODE_APOSTROPHE, "apostrophe"},
    {SDL_SCANCODE_GRAVE, "grave"}, {SDL_SCANCODE_COMMA, "comma"},
    {SDL_SCANCODE_PERIOD, "period"}, {SDL_SCANCODE_SLASH, "slash"},
    {SDL_SCANCODE_CAPSLOCK, "capslock"},
    {SDL_SCANCODE_F1, "f1"}, {SDL_SCANCODE_F2, "f2"}, {SDL_SCANCODE_F3, "f3"},
    {SDL_SCANCODE_F4, "f4"}, {SDL_SCANCODE_F5, "f5"}, {SDL_SCANCODE_F6, "f6"},
    {SDL_SCANCODE_F7, "f7"}, {SDL_SCANCODE_F8, "f8"}, {SDL_SCANCODE_F9, "f9"},
    {SDL_SCANCODE_F10, "f10"}, {SDL_SCANCODE_F11, "f11"}, {SDL_SCANCODE_F12, "f12"},
    {SDL_SCANCODE_SCROLLLOCK, "scrolllock"},
    {SDL_SCANCODE_INSERT, "insert"}, {SDL_SCANCODE_HOME, "home"},
    {SDL_SCANCODE_PAGEUP, "pageup"}, {SDL_SCANCODE_DELETE, "delete"}, {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_PAGEDOWN, "pagedown"}, {SDL_SCANCODE_RIGHT, "right"},
    {SDL_SCANCODE_LEFT, "left"}, {SDL_SCANCODE_DOWN, "down"}, {SDL_SCANCODE_UP, "up"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "numlock"},
    {SDL_SCANCODE_KP_DIVIDE, "slash"}, {SDL_SCANCODE_KP_ENTER, "enter"},
    {SDL_SCANCODE_LCTRL, "ctrl"}, {SDL_SCANCODE_LSHIFT, "leftshift"},
    {SDL_SCANCODE_LALT, "alt"}, {SDL_SCANCODE_RCTRL, "ctrl"},
    {SDL_SCANCODE_RSHIFT, "rightshift"}, {SDL_SCANCODE_RALT, "alt"},
};
}  // namespace

// Scans the table from the top and returns null for a scancode that is not in it.
// SDL_SCANCODE_KP_ENTER finds "enter", the same name as SDL_SCANCODE_RETURN, so the two keys
// cannot be told apart afterwards.
const PcKey* pc_key_for(SDL_Scancode scancode) {
  for (const Mapping& m : kMappings)
    if (m.scancode == scancode) return find_pc_key(m.pc_name);
  return nullptr;
}

// SDL's shift, ctrl and alt masks each cover the left and right key, so a nonzero result means at
// least one is down. Right Shift alone is 2, and 2 & 3 is still nonzero. Caps Lock is different:
// its bit tells whether the lock is on, not whether the key is held.
Modifiers modifiers_from(Uint16 sdl_mod) {
  Modifiers m;
  m.shift = (sdl_mod & KMOD_SHIFT) != 0;
  m.ctrl = (sdl_mod & KMOD_CTRL) != 0;
  m.alt = (sdl_mod & KMOD_ALT) != 0;
  m.caps_lock = (sdl_mod & KMOD_CAPS) != 0;
  return m;
}

std::optional<InputEvent> pc_key_event(SDL_Scancode scancode, Uint16 sdl_mod, bool pressed) {
  // Ctrl with Pause is Ctrl-Break; Pause on its own halts a PC until the
  // next key, which nothing here models.
  if (scancode == SDL_SCANCODE_PAUSE) {
    // The release is dropped, so one Ctrl with Pause gives a single break event.
    if (!pressed || !(sdl_mod & KMOD_CTRL)) return std::nullopt;
    return break_event(true);
  }
  const PcKey* key = pc_key_for(scancode);
  if (!key) return std::nullopt;
  // A release carries only the make code and ignores the modifiers. If Shift is let go before A,
  // the release of A still names the same key as its press did.
  if (!pressed) return InputEvent::up(key->make);
  return press_event(*key, modifiers_from(sdl_mod));
}

}  // namespace pc
