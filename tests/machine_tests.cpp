/*
 * Drives a whole machine through its ports and its BIOS and DOS calls, then reads back the state a
 * program would see. Virtual time moves inside reads of the input status port, and another call
 * between two such reads makes the next one begin a new wait; the timer, tick and observer tests
 * rest on that. Several ports take their bytes in a fixed order: a DAC index before its colours, a
 * timer mode before the divisor's low and high bytes. Keys and stop requests are handed in from
 * outside, as a host would do.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "test_support.h"

// Google Test builds a new fixture object for each test, and the tests count on m() starting at
// time zero with no waits behind it.
class MachineStateTest : public testing_support::MachineTest {};

TEST_F(MachineStateTest, GraphicsModeSetClearsVideoMemoryAndBlacksTheDac) {
  // Memory and DAC are given non-zero values first, since otherwise a mode set that cleared
  // nothing would pass.
  m().video_memory()[123] = 7;
  m().port_out(pc::kDacWriteIndexPort, 0);
  m().port_out(pc::kDacDataPort, 63);
  m().bios_set_video_mode(pc::kGraphicsMode);
  EXPECT_EQ(m().video_mode(), pc::kGraphicsMode);
  EXPECT_EQ(m().video_memory()[123], 0);
  EXPECT_EQ(m().dac()[0], 0);
}

TEST_F(MachineStateTest, DacAutoIncrementsAfterBlueAndWrapsPast255) {
  // Each entry has three bytes, so entry 255 starts at 255 * 3 = 765. The first three values fill
  // bytes 765 to 767 and the next three go to bytes 0 to 2.
  m().port_out(pc::kDacWriteIndexPort, 255);
  for (std::uint8_t v : {10, 20, 30, 40, 50, 60}) m().port_out(pc::kDacDataPort, v);
  EXPECT_EQ(m().dac()[765], 10);
  EXPECT_EQ(m().dac()[767], 30);
  EXPECT_EQ(m().dac()[0], 40);  // entry 0 follows entry 255
  EXPECT_EQ(m().dac()[2], 60);
  m().port_out(pc::kDacWriteIndexPort, 1);
  m().port_out(pc::kDacDataPort, 0xFF);  // the DAC keeps six bits
  EXPECT_EQ(m().dac()[3], 63);
}

TEST_F(MachineStateTest, VirtualTimeMovesOnlyInsideRetraceWaitsToRefreshStarts) {
  EXPECT_EQ(m().backend().now(), 0);
  m().port_in(pc::kInputStatusPort);  // a wait begins: the retrace is not in progress
  EXPECT_EQ(m().backend().now(), 0);
  // The second read in a row moves the clock to the next refresh and returns with the retrace bit
  // set. Both reads belong to one wait, hence the count of 1 below.
  EXPECT_EQ(m().port_in(pc::kInputStatusPort) & pc::kRetraceBit, pc::kRetraceBit);
  EXPECT_EQ(m().backend().now(), pc::refresh_start(1));
  EXPECT_EQ(m().retrace_waits(), 1);
  // 70.086 Hz: refresh n starts at n * 800 * 449 / 25175000 s.
  EXPECT_NEAR(double(pc::kDotClockHz) / pc::kDotsPerRefresh, 70.086, 0.001);
}

TEST_F(MachineStateTest, KeyboardBufferHoldsFifteenKeystrokesAndDropsTheRest) {
  // Twenty presses, 'a' to 't', with none read in between. The first fifteen stay and the later
  // ones are lost, so the oldest, 'a', is still the first read.
  for (int i = 0; i < 20; ++i)
    m().deliver(pc::InputEvent::down(0x1E, {static_cast<std::uint8_t>('a' + i), 0x1E}));
  EXPECT_EQ(m().keyboard_buffer_size(), pc::kBiosKeyboardCapacity);
  EXPECT_EQ(m().bios_read_key().character, 'a');
}

TEST_F(MachineStateTest, PortSixtyHoldsTheLastMakeOrReleaseCode) {
  m().deliver(pc::InputEvent::down(0x01, {27, 0x01}));
  EXPECT_EQ(m().port_in(pc::kKeyboardDataPort), 0x01);
  // A release is the key's make code with the top bit set: 0x01 becomes 0x81.
  m().deliver(pc::InputEvent::up(0x01));
  EXPECT_EQ(m().port_in(pc::kKeyboardDataPort), 0x81);
}

TEST_F(MachineStateTest, StopRequestMakesEveryKeyCheckReportAKey) {
  // After this each way of looking for a key must report one, so a program that polls in a loop
  // gets to leave it. The exit code is kept for whoever ends the run.
  m().request_stop(143);
  EXPECT_TRUE(m().bios_key_available());
  EXPECT_EQ(m().port_in(pc::kKeyboardDataPort), 0x01);
  EXPECT_EQ(m().dos_input_status(), 0xFF);
  EXPECT_EQ(m().bios_read_key().scan, 0x01);  // at once, with nothing typed
  EXPECT_EQ(m().stop_exit_code(), 143);
}

TEST_F(MachineStateTest, ReadingAKeyWithNothingEverComingIsAStopNotAHang) {
  // Nothing is typed and nothing is scheduled, so instead of blocking the read returns Esc,
  // character 27, and marks the machine as stopped.
  EXPECT_EQ(m().bios_read_key().character, 27);
  EXPECT_TRUE(m().stop_requested());
}

TEST_F(MachineStateTest, BreakKeyAtDosInputStatusEndsTheProgramWith255) {
  // Delivering the break key does not end the program by itself; the exit is thrown from the next
  // DOS input status call.
  m().deliver(pc::InputEvent::down(0x2E, {3, 0x2E}, /*is_break=*/true));
  try {
    m().dos_input_status();
    FAIL() << "no exit";
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
}

TEST_F(MachineStateTest, TimerDivisorIsWrittenLowByteThenHighByte) {
  EXPECT_EQ(m().timer_divisor(), 65536u);
  m().port_out(pc::kTimerModePort, 0x36);
  // Low byte 0xBB, then high byte 0x40: 0x40 * 256 + 0xBB = 16384 + 187 = 16571. A divisor written
  // as zero counts as 65536, which is also the value before any write.
  m().port_out(pc::kTimerChannel0Port, 0xBB);
  m().port_out(pc::kTimerChannel0Port, 0x40);
  EXPECT_EQ(m().timer_divisor(), 16571u);
  m().port_out(pc::kTimerModePort, 0x36);
  m().port_out(pc::kTimerChannel0Port, 0);
  m().port_out(pc::kTimerChannel0Port, 0);
  EXPECT_EQ(m().timer_divisor(), 65536u);
}

TEST_F(MachineStateTest, HeadlessTicksAreDeliveredExactlyInsideRetraceWaits) {
  int ticks = 0;
  m().set_tick_vector({[](void* n) { ++*static_cast<int*>(n); }, &ticks});
  m().port_out(pc::kTimerModePort, 0x36);
  m().port_out(pc::kTimerChannel0Port, 0xBB);
  m().port_out(pc::kTimerChannel0Port, 0x40);
  // One call takes one refresh. The key check makes the next status read begin a new wait, the
  // first loop leaves any retrace still on, and the second reads until the next one starts. The
  // loops need no body because the reads themselves move the clock.
  auto wait = [&] {
    m().bios_key_available();  // other work between waits
    while (m().port_in(pc::kInputStatusPort) & pc::kRetraceBit) {
    }
    while (!(m().port_in(pc::kInputStatusPort) & pc::kRetraceBit)) {
    }
  };
  // A tick every 16571 / 1193182 s = 13.888 ms; a refresh every 14.268 ms.
  wait();
  EXPECT_EQ(ticks, 1);
  for (int i = 1; i < 70; ++i) wait();  // ~0.9988 s: 71 ticks fall within it
  EXPECT_EQ(ticks, 71);
  // The same count in whole numbers: 70 refreshes last about 998.8 ms, which holds 71.9 tick
  // periods, and the division drops the unfinished one.
  EXPECT_EQ(ticks, static_cast<int>(70LL * pc::kDotsPerRefresh * pc::kTimerInputHz /
                                     (16571LL * pc::kDotClockHz)));
}

TEST_F(MachineStateTest, TimerRefusesEveryModeButChannel0LowThenHighByteSquareWave) {
  // The two bytes differ in bit 3, which the timer chip ignores for the square wave mode, so both
  // ask for the same thing.
  for (std::uint8_t good : {0x36, 0x3E}) EXPECT_NO_THROW(m().port_out(pc::kTimerModePort, good));
  struct Case {
    std::uint8_t byte;
    const char* what;
  };
  for (Case c : {Case{0x34, "mode 2"}, Case{0x30, "mode 0"}, Case{0x76, "channel 1"},
                 Case{0x26, "high byte only"}, Case{0x16, "low byte only"}, Case{0x37, "BCD"},
                 Case{0x06, "latch command"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(m().port_out(pc::kTimerModePort, c.byte), std::invalid_argument);
  }
}

TEST_F(MachineStateTest, EveryCallButAStatusReadIsOtherWorkThatBeginsTheNextWait) {
  struct Case {
    const char* what;
    std::function<void(pc::Machine&)> call;
  };
  const std::vector<Case> cases = {
      {"port 60h read", [](pc::Machine& m) { m.port_in(pc::kKeyboardDataPort); }},
      {"DAC index write", [](pc::Machine& m) { m.port_out(pc::kDacWriteIndexPort, 0); }},
      {"key check", [](pc::Machine& m) { m.bios_key_available(); }},
      {"DOS input status", [](pc::Machine& m) { m.dos_input_status(); }},
      {"allocation", [](pc::Machine& m) { m.dos_allocate(1); }},
      {"free", [](pc::Machine& m) { m.dos_free(0x1234); }},
      {"upper memory link", [](pc::Machine& m) { std::uint8_t s; m.dos_get_upper_memory_link(s); }},
      {"buffer emptied", [](pc::Machine& m) { m.empty_keyboard_buffer(); }},
      {"vector read", [](pc::Machine& m) { m.tick_vector(); }},
      {"mode set", [](pc::Machine& m) { m.bios_set_video_mode(pc::kGraphicsMode); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m().port_in(pc::kInputStatusPort);  // a wait begins
    m().port_in(pc::kInputStatusPort);  // and returns at the next refresh
    // Taken while the retrace is on. The next read must leave it unchanged, which shows that the
    // rise by one further down comes from the call under test and not from polling.
    const auto waits = m().retrace_waits();
    m().port_in(pc::kInputStatusPort);  // still the same retrace, no new wait
    EXPECT_EQ(m().retrace_waits(), waits);
    c.call(m());
    m().port_in(pc::kInputStatusPort);
    EXPECT_EQ(m().retrace_waits(), waits + 1);
  }
}

TEST_F(MachineStateTest, ObserversAreCalledInTurnAndLeaveWithTheirSubscription) {
  // Declared before the subscriptions, so it is destroyed after them and the callbacks never refer
  // to a dead vector.
  std::vector<std::string> heard;
  auto first = m().on_retrace_wait_begins([&](std::int64_t n) { heard.push_back("first " + std::to_string(n)); });
  auto second = m().on_retrace_wait_begins([&](std::int64_t n) { heard.push_back("second " + std::to_string(n)); });
  m().port_in(pc::kInputStatusPort);
  first.end();
  // Without other work here the next status read would belong to the same wait, and no observer
  // would be called.
  m().bios_key_available();
  m().port_in(pc::kInputStatusPort);
  {
    // Moving hands the subscription to a local that ends at the closing brace and takes the
    // observer with it. The third wait is therefore heard by nobody, and the list stops at "second
    // 2".
    pc::Subscription moved = std::move(second);
  }
  m().bios_key_available();
  m().port_in(pc::kInputStatusPort);
  EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "second 2"}));
}
