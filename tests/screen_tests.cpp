/*
 * Checks the support library's screen, retrace and keyboard calls by what they leave in the
 * emulated machine: palette, video memory, clock and key buffer. A delivered key shows in two
 * places, as the last byte at the keyboard port and as a keystroke in the buffer, and the tests
 * tell which of the two a call looks at and whether it consumes anything. Break-key tests that
 * expect the program to end go through run_program, which turns that end into an exit code.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "machine/clock.h"
#include "support/keyboard.h"
#include "support/memblock.h"
#include "support/program.h"
#include "support/screen.h"
#include "test_support.h"

using namespace support;

class ScreenTest : public testing_support::MachineTest {
 protected:
  // make is what the port shows; k, a character and its scan code, is what the buffer holds.
  void press(std::uint8_t make, pc::Keystroke k, bool is_break = false) {
    m().deliver(pc::InputEvent::down(make, k, is_break));
  }
};

TEST_F(ScreenTest, InitGraphicsLoadsTheWholePaletteFromEntryZero) {
  Palette palette;
  // Values stay within the 6 bits of a DAC channel. As 64 is no multiple of 3, a load shifted by
  // one entry would show.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = i % 64;
  init_graphics(run(), palette);
  EXPECT_EQ(m().video_mode(), pc::kGraphicsMode);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), m().dac()));
}

TEST_F(ScreenTest, UploadColoursFromEntryOneLeavesEntryZero) {
  set_graphics_mode(run());
  // 255 colours of 3 bytes are 765, which fill DAC bytes 3 to 767.
  std::vector<std::uint8_t> colours(765 + 3, 33);
  upload_colours(run(), 1, 255, colours.data());
  EXPECT_EQ(m().dac()[0] + m().dac()[1] + m().dac()[2], 0);
  EXPECT_EQ(m().dac()[3], 33);
  EXPECT_EQ(m().dac()[767], 33);
}

TEST_F(ScreenTest, RetraceWaitsReturnAtSuccessiveRefreshStarts) {
  wait_retrace(run());
  EXPECT_EQ(m().backend().now(), pc::refresh_start(1));
  // Without this call the clock would still stand inside the first retrace, and the next wait
  // would return at once.
  key_pressed(run());  // a frame's work
  wait_in_retrace(run());
  EXPECT_EQ(m().backend().now(), pc::refresh_start(2));
  EXPECT_EQ(m().retrace_waits(), 2);
}

TEST_F(ScreenTest, WaitInsideARetraceWaitsForTheNextOneWhileWaitInRetraceReturnsAtOnce) {
  wait_retrace(run());
  wait_in_retrace(run());  // still in the retrace that just began
  EXPECT_EQ(m().backend().now(), pc::refresh_start(1));
  wait_retrace(run());  // waits the retrace out, then for the next
  EXPECT_EQ(m().backend().now(), pc::refresh_start(2));
}

TEST_F(ScreenTest, CopyToScreenMovesTheWholeBufferToVideoMemory) {
  Segment buffer = alloc_segment(run(), 64016);
  std::uint8_t* bytes = segment_bytes(run(), buffer, 64000);
  // Bytes wrap at 256, so each 320-byte row starts 64 higher than the one before.
  std::iota(bytes, bytes + 64000, 0);
  copy_to_screen(run(), buffer);
  EXPECT_TRUE(std::equal(bytes, bytes + 64000, m().video_memory()));
}

TEST_F(ScreenTest, EscapePressedSeesOnlyTheLastPortByte) {
  EXPECT_FALSE(escape_pressed(run()));
  press(0x01, {27, 0x01});
  EXPECT_TRUE(escape_pressed(run()));
  EXPECT_TRUE(escape_pressed(run()));  // stays until the next key event
  m().deliver(pc::InputEvent::up(0x01));
  EXPECT_FALSE(escape_pressed(run()));
  press(0x1E, {'a', 0x1E});
  EXPECT_FALSE(escape_pressed(run()));
  // The Esc and a presses; the release added no keystroke.
  EXPECT_EQ(m().keyboard_buffer_size(), 2u);  // nothing consumed
}

TEST_F(ScreenTest, KeyPressedDoesNotConsume) {
  press(0x39, {' ', 0x39});
  EXPECT_TRUE(key_pressed(run()));
  EXPECT_TRUE(key_pressed(run()));
  EXPECT_EQ(read_key(run()), ' ');
  EXPECT_FALSE(key_pressed(run()));
}

TEST_F(ScreenTest, ExtendedKeyReadsAsZeroThenItsScanCode) {
  press(0x48, {0, 0x48});  // up arrow
  EXPECT_EQ(read_key(run()), 0);
  EXPECT_TRUE(key_pressed(run()));  // the scan code is still to come
  // The first read already took the keystroke out, so the pending scan code is held outside the
  // buffer.
  EXPECT_EQ(m().keyboard_buffer_size(), 0u);
  EXPECT_EQ(read_key(run()), 0x48);
  EXPECT_FALSE(key_pressed(run()));
}

TEST_F(ScreenTest, BreakKeyAtReadKeyEmptiesTheBufferWritesCaretCAndEndsWith255) {
  // This key is ahead of the break in the buffer, yet read_key must not return it: the program
  // would then end with 0.
  press(0x1E, {'a', 0x1E});
  press(0x46, {0, 0}, /*is_break=*/true);  // Ctrl-Break
  press(0x1F, {'s', 0x1F});
  int code = run_program(m(), [](support::Run& run) {
    read_key(run);
    return 0;
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(console_text(), "^C\n");
  EXPECT_EQ(m().keyboard_buffer_size(), 0u);
}

TEST_F(ScreenTest, KeyPressedNeverEndsTheProgramOnTheBreakKey) {
  press(0x46, {0, 0}, /*is_break=*/true);
  EXPECT_TRUE(key_pressed(run()));
}

TEST_F(ScreenTest, ConsoleInputReadyReadsNothing) {
  EXPECT_FALSE(console_input_ready(run()));
  press(0x1E, {'a', 0x1E});
  EXPECT_TRUE(console_input_ready(run()));
  EXPECT_EQ(m().keyboard_buffer_size(), 1u);
}

TEST_F(ScreenTest, ConsoleInputReadyEndsTheProgramOnTheBreakKey) {
  press(0x2E, {3, 0x2E}, /*is_break=*/true);  // Ctrl-C
  // Neither 1 nor 2 can be mistaken for the 255 of a program ended by the break key.
  EXPECT_EQ(run_program(m(), [](support::Run& run) { return console_input_ready(run) ? 1 : 2; }),
            255);
}
