/*
 * Checks how SDL scancodes and modifier states become PC key events, and what the machine shows
 * once such events reach it. The table test powers the machine on for each row and hands a press
 * and a release, with the expected port byte and keystroke, to the fixture's helper. The remaining
 * tests call window::pc_key_event themselves; two of them deliver the result and then look at the
 * keyboard buffer, the data port or the break state.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "hosts/window/window_keymap.h"
#include "test_support.h"

namespace {

struct Case {
  const char* what;
  SDL_Scancode scancode;
  // The same state goes with the press and the release; rows for a modifier key include that key's
  // own bit.
  Uint16 mod;
  std::uint8_t port60;         // after the press
  bool keystroke;              // whether the BIOS buffers one
  // Read only when keystroke is true. Its scan code can differ from port60: Ctrl+F1 puts 0x3B on
  // the port but buffers 0x5E.
  pc::Keystroke expected;      // character, scan code
};

class WindowKeymapTest : public testing_support::MachineTest {};

TEST_F(WindowKeymapTest, EachKindOfKeyGivesThePcsKeystrokeAndPortCodes) {
  // Caps Lock and Shift cancel out for a letter, giving 'q' again, while Caps Lock leaves a digit
  // alone. Keys without a character, and Alt with a letter, buffer character 0.
  for (const Case& c : {
           Case{"esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x01, true, {27, 0x01}},
           Case{"letter", SDL_SCANCODE_Q, KMOD_NONE, 0x10, true, {'q', 0x10}},
           Case{"shifted letter", SDL_SCANCODE_Q, KMOD_LSHIFT, 0x10, true, {'Q', 0x10}},
           Case{"caps lock letter", SDL_SCANCODE_Q, KMOD_CAPS, 0x10, true, {'Q', 0x10}},
           Case{"caps lock + shift", SDL_SCANCODE_Q, KMOD_CAPS | KMOD_RSHIFT, 0x10, true, {'q', 0x10}},
           Case{"ctrl letter", SDL_SCANCODE_Q, KMOD_LCTRL, 0x10, true, {0x11, 0x10}},
           Case{"alt letter", SDL_SCANCODE_Q, KMOD_LALT, 0x10, true, {0, 0x10}},
           Case{"digit", SDL_SCANCODE_2, KMOD_NONE, 0x03, true, {'2', 0x03}},
           Case{"shifted digit", SDL_SCANCODE_2, KMOD_SHIFT, 0x03, true, {'@', 0x03}},
           Case{"caps lock digit", SDL_SCANCODE_2, KMOD_CAPS, 0x03, true, {'2', 0x03}},
           Case{"punctuation", SDL_SCANCODE_SEMICOLON, KMOD_SHIFT, 0x27, true, {':', 0x27}},
           Case{"enter", SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C, true, {13, 0x1C}},
           Case{"keypad enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C, true, {13, 0x1C}},
           Case{"space", SDL_SCANCODE_SPACE, KMOD_NONE, 0x39, true, {' ', 0x39}},
           Case{"backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E, true, {8, 0x0E}},
           Case{"arrow", SDL_SCANCODE_LEFT, KMOD_NONE, 0x4B, true, {0, 0x4B}},
           Case{"home", SDL_SCANCODE_HOME, KMOD_NONE, 0x47, true, {0, 0x47}},
           Case{"delete", SDL_SCANCODE_DELETE, KMOD_NONE, 0x53, true, {0, 0x53}},
           Case{"f1", SDL_SCANCODE_F1, KMOD_NONE, 0x3B, true, {0, 0x3B}},
           Case{"ctrl f1", SDL_SCANCODE_F1, KMOD_CTRL, 0x3B, true, {0, 0x5E}},
           Case{"f12", SDL_SCANCODE_F12, KMOD_NONE, 0x58, true, {0, 0x86}},
           Case{"shift", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 0x2A, false, {}},
           Case{"right shift", SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, 0x36, false, {}},
           Case{"right ctrl", SDL_SCANCODE_RCTRL, KMOD_RCTRL, 0x1D, false, {}},
           Case{"alt", SDL_SCANCODE_LALT, KMOD_LALT, 0x38, false, {}},
           Case{"caps lock", SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, 0x3A, false, {}},
       }) {
    SCOPED_TRACE(c.what);
    power_on();
    expect_press_and_release(window::pc_key_event(c.scancode, c.mod, true),
                             window::pc_key_event(c.scancode, c.mod, false), c.port60,
                             c.keystroke ? std::optional(c.expected) : std::nullopt);
  }
}

TEST_F(WindowKeymapTest, RepeatedPressesRepeatTheKeystrokeUntilTheBufferIsFull) {
  // SDL's auto-repeat is a press again; the BIOS buffer takes 15 keystrokes.
  for (int i = 0; i < 20; ++i) m().deliver(*window::pc_key_event(SDL_SCANCODE_X, KMOD_NONE, true));
  // Twenty presses are five more than fit, so the size must stop at the capacity.
  EXPECT_EQ(m().keyboard_buffer_size(), pc::kBiosKeyboardCapacity);
  // The port must still hold X's press code after presses that found the buffer full.
  EXPECT_EQ(m().port_in(pc::kKeyboardDataPort), 0x2D);
}

TEST_F(WindowKeymapTest, CtrlCAndCtrlPauseAreTheBreakKey) {
  auto ctrl_c = window::pc_key_event(SDL_SCANCODE_C, KMOD_LCTRL, true);
  ASSERT_TRUE(ctrl_c.has_value());
  EXPECT_TRUE(ctrl_c->break_key);
  // Character 3 is C's place in the alphabet, as Ctrl with a letter gives.
  EXPECT_EQ(ctrl_c->keystroke, (pc::Keystroke{3, 0x2E}));
  auto ctrl_break = window::pc_key_event(SDL_SCANCODE_PAUSE, KMOD_RCTRL, true);
  ASSERT_TRUE(ctrl_break.has_value());
  EXPECT_TRUE(ctrl_break->break_key);
  m().deliver(*ctrl_break);
  EXPECT_TRUE(m().break_pressed());
}

TEST_F(WindowKeymapTest, KeysAPcDoesNotHaveGiveNothing) {
  // Pause is here because it gives an event only together with Ctrl.
  for (SDL_Scancode s : {SDL_SCANCODE_PAUSE, SDL_SCANCODE_F13, SDL_SCANCODE_LGUI, SDL_SCANCODE_UNKNOWN}) {
    SCOPED_TRACE(SDL_GetScancodeName(s));
    EXPECT_FALSE(window::pc_key_event(s, KMOD_NONE, true).has_value());
  }
}

}  // namespace
