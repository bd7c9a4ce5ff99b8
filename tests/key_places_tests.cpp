/*
 * Checks the table that ties each place on a keyboard, known by a browser code and a USB usage, to
 * a key of the PC. Two tests go through the tables themselves, for gaps, doubles and places that
 * give no event. The others look a place up by browser code, turn it into events with
 * key_event_at, and compare what the machine then shows: port 60h, the BIOS keystroke and the
 * break flag.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "machine/key_places.h"
#include "test_support.h"

namespace {

// The last field counts only where keystroke is true; the other cases leave it empty.
struct Case {
  std::string_view code;      // KeyboardEvent.code
  pc::Modifiers mods;
  std::uint8_t port60;        // after the press
  bool keystroke;             // whether the BIOS buffers one
  pc::Keystroke expected;     // character, scan code
};

// Tests that need a machine use this fixture. The table tests have a suite name of their own
// because GoogleTest does not allow TEST and TEST_F in one suite.
class KeyPlacesTest : public testing_support::MachineTest {};

TEST(KeyPlacesTableTest, EveryPlaceHoldsAPcKeyAndIsNamedOnceEachWay) {
  std::set<int> usages;
  std::set<std::string_view> codes;
  for (const pc::KeyPlace& place : pc::all_key_places()) {
    SCOPED_TRACE(place.web_code);
    // Pause is let through by name, since it need not have an entry in the PC key table.
    EXPECT_TRUE(place.pc_name == pc::kPauseKey || pc::pc_key_at(place) != nullptr)
        << place.pc_name;
    // insert returns false in second when the value was already there, which is how a double
    // shows.
    EXPECT_TRUE(usages.insert(place.usb_usage).second) << "usage " << place.usb_usage;
    EXPECT_TRUE(codes.insert(place.web_code).second);
  }
  // Every key of the PC table is somewhere on the keyboard.
  for (const pc::PcKey& key : pc::all_pc_keys()) {
    // One place is enough, and several places may name the same PC key; only usages and browser
    // codes must be unique.
    bool placed = false;
    for (const pc::KeyPlace& place : pc::all_key_places()) placed |= place.pc_name == key.name;
    EXPECT_TRUE(placed) << key.name;
  }
}

TEST_F(KeyPlacesTest, BrowserCodesGiveThePcsKeystrokeAndPortCodes) {
  // The modifiers are filled by position: shift first, ctrl second, caps fourth.
  const pc::Modifiers none{}, shift{true}, ctrl{false, true}, caps{false, false, false, true};
  // The port code and the keystroke's scan code are listed apart because they can differ: F12
  // sends 58h to the port, but the BIOS buffers 86h with character 0.
  for (const Case& c : {
           Case{"Escape", none, 0x01, true, {27, 0x01}},
           Case{"KeyQ", none, 0x10, true, {'q', 0x10}},
           Case{"KeyQ", shift, 0x10, true, {'Q', 0x10}},
           Case{"KeyQ", caps, 0x10, true, {'Q', 0x10}},
           Case{"KeyA", ctrl, 0x1E, true, {1, 0x1E}},
           Case{"Digit0", shift, 0x0B, true, {')', 0x0B}},
           Case{"Equal", none, 0x0D, true, {'=', 0x0D}},
           Case{"Quote", shift, 0x28, true, {'"', 0x28}},
           Case{"Backquote", none, 0x29, true, {'`', 0x29}},
           Case{"BracketLeft", none, 0x1A, true, {'[', 0x1A}},
           Case{"Space", none, 0x39, true, {' ', 0x39}},
           Case{"Enter", none, 0x1C, true, {13, 0x1C}},
           Case{"NumpadEnter", none, 0x1C, true, {13, 0x1C}},
           Case{"NumpadDivide", none, 0x35, true, {'/', 0x35}},
           Case{"ArrowLeft", none, 0x4B, true, {0, 0x4B}},
           Case{"PageDown", none, 0x51, true, {0, 0x51}},
           Case{"F12", none, 0x58, true, {0, 0x86}},
           Case{"ShiftRight", shift, 0x36, false, {}},
           Case{"ControlRight", ctrl, 0x1D, false, {}},
           Case{"AltRight", none, 0x38, false, {}},
           Case{"CapsLock", caps, 0x3A, false, {}},
       }) {
    SCOPED_TRACE(c.code);
    // A new machine for each case, so that no buffered keystroke or held key carries over from the
    // one before.
    power_on();
    const pc::KeyPlace* place = pc::key_place_for_web_code(c.code);
    ASSERT_NE(place, nullptr);
    // Where no keystroke is due, nullopt is passed, so a modifier key that buffered one would
    // fail.
    expect_press_and_release(pc::key_event_at(place, c.mods, true),
                             pc::key_event_at(place, c.mods, false), c.port60,
                             c.keystroke ? std::optional(c.expected) : std::nullopt);
  }
}

TEST_F(KeyPlacesTest, CtrlCAndCtrlPauseAreTheBreakKey) {
  const pc::Modifiers ctrl{false, true};
  auto ctrl_c = pc::key_event_at(pc::key_place_for_web_code("KeyC"), ctrl, true);
  ASSERT_TRUE(ctrl_c.has_value());
  EXPECT_TRUE(ctrl_c->break_key);
  auto ctrl_pause = pc::key_event_at(pc::key_place_for_web_code("Pause"), ctrl, true);
  ASSERT_TRUE(ctrl_pause.has_value());
  // Delivered to the machine, to show that the event also sets the break state and not just its
  // own flag.
  m().deliver(*ctrl_pause);
  EXPECT_TRUE(m().break_pressed());
}

TEST(KeyPlacesTableTest, PlacesAPcKeyboardDoesNotHaveGiveNothing) {
  // Pause alone halts a PC, which nothing models; the others are not on a PC keyboard.
  for (std::string_view code : {"Pause", "MetaLeft", "F13", "IntlBackslash", "keya", ""}) {
    SCOPED_TRACE(code);
    // The result goes on without a check, so key_event_at has to give nothing for a null place
    // too. The lower-case "keya" shows that codes are matched by case.
    const pc::KeyPlace* place = pc::key_place_for_web_code(code);
    EXPECT_FALSE(pc::key_event_at(place, {}, true).has_value());
    EXPECT_FALSE(pc::key_event_at(place, {}, false).has_value());
  }
}

}  // namespace
