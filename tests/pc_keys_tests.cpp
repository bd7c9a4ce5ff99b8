/*
 * Checks how key names and modifiers become the events of a PC keyboard. press() looks a name up
 * and builds its event; the tests then compare the make code, which belongs to the key itself,
 * with the keystroke, which depends on the modifiers. Shift and lock keys have no keystroke, and
 * break keys carry a flag of their own.
 */
#include <gtest/gtest.h>

#include "machine/pc_keys.h"

using pc::Modifiers;

namespace {
// make and scan can differ: Shift+F1 keeps make code 3Bh but its keystroke has scan code 54h.
struct Case {
  const char* key;
  Modifiers mods;
  std::uint8_t make;
  std::uint8_t character;
  std::uint8_t scan;
};

pc::InputEvent press(const char* name, Modifiers mods = {}) {
  const pc::PcKey* k = pc::find_pc_key(name);
  EXPECT_NE(k, nullptr) << name;
  // An unknown name has failed the check above; the empty event lets the test run on without
  // following a null pointer.
  return k ? pc::press_event(*k, mods) : pc::InputEvent{};
}
}  // namespace

TEST(PcKeysTest, EachKindOfKeyGivesThePcsKeystrokeAndMakeCode) {
  // The flags stand in the order shift, ctrl, alt, caps lock.
  const Modifiers none{}, shift{true}, ctrl{false, true}, alt{false, false, true},
      caps{false, false, false, true}, caps_shift{true, false, false, true};
  // Shift and Caps Lock cancel out on a letter, Ctrl+A gives 1, and character 0 leaves the scan
  // code to tell the key.
  for (const Case& c : {
           Case{"esc", none, 0x01, 27, 0x01},
           Case{"a", none, 0x1E, 'a', 0x1E},
           Case{"a", shift, 0x1E, 'A', 0x1E},
           Case{"a", caps, 0x1E, 'A', 0x1E},
           Case{"a", caps_shift, 0x1E, 'a', 0x1E},
           Case{"a", ctrl, 0x1E, 1, 0x1E},
           Case{"a", alt, 0x1E, 0, 0x1E},
           Case{"1", shift, 0x02, '!', 0x02},
           Case{"1", caps, 0x02, '1', 0x02},  // Caps Lock shifts letters only
           Case{"enter", none, 0x1C, 13, 0x1C},
           Case{"space", none, 0x39, ' ', 0x39},
           Case{"up", none, 0x48, 0, 0x48},
           Case{"home", none, 0x47, 0, 0x47},
           Case{"f1", none, 0x3B, 0, 0x3B},
           Case{"f1", shift, 0x3B, 0, 0x54},
           Case{"f10", none, 0x44, 0, 0x44},
           Case{"f11", none, 0x57, 0, 0x85},
           Case{"f12", none, 0x58, 0, 0x86},
       }) {
    pc::InputEvent e = press(c.key, c.mods);
    SCOPED_TRACE(c.key);
    EXPECT_EQ(e.kind, pc::InputEvent::Kind::key_down);
    EXPECT_EQ(e.make_code, c.make);
    EXPECT_TRUE(e.has_keystroke);
    EXPECT_EQ(e.keystroke.character, c.character);
    EXPECT_EQ(e.keystroke.scan, c.scan);
    EXPECT_FALSE(e.break_key);
  }
}

TEST(PcKeysTest, CtrlCAndCtrlBreakAreTheBreakKey) {
  pc::InputEvent ctrl_c = press("c", Modifiers{false, true});
  EXPECT_TRUE(ctrl_c.break_key);
  // C is the third letter, so Ctrl+C gives character 3.
  EXPECT_EQ(ctrl_c.keystroke, (pc::Keystroke{3, 0x2E}));
  pc::InputEvent ctrl_break = pc::break_event(true);
  EXPECT_TRUE(ctrl_break.break_key);
  EXPECT_EQ(ctrl_break.keystroke, (pc::Keystroke{0, 0}));
}

TEST(PcKeysTest, UnknownNamesAreNotKeys) {
  EXPECT_EQ(pc::find_pc_key("f13"), nullptr);
  EXPECT_EQ(pc::find_pc_key(""), nullptr);
}

TEST(PcKeysTest, ShiftAndLockKeysGiveAMakeCodeButNoKeystroke) {
  for (auto [name, make] : {std::pair{"leftshift", 0x2A}, {"rightshift", 0x36}, {"ctrl", 0x1D},
                            {"alt", 0x38}, {"capslock", 0x3A}, {"numlock", 0x45},
                            {"scrolllock", 0x46}}) {
    SCOPED_TRACE(name);
    // With every modifier held, these keys must still give no keystroke and no break.
    pc::InputEvent e = press(name, Modifiers{true, true, true, true});
    EXPECT_EQ(e.kind, pc::InputEvent::Kind::key_down);
    EXPECT_EQ(e.make_code, make);
    EXPECT_FALSE(e.has_keystroke);
    EXPECT_FALSE(e.break_key);
  }
}
