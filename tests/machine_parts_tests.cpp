// The machine's parts on their own, without a machine around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "machine/interval_timer.h"
#include "machine/retrace_clock.h"
#include "machine/vga_dac.h"

namespace {

using Read = pc::RetraceClock::Read;

TEST(RetraceClockTest, AWaitBeginsAfterOtherWorkAndTheRetraceLastsTwoReads) {
  pc::RetraceClock clock;
  // A program that polls twice per frame without other work in between
  // (wait_retrace, then wait_in_retrace) and then works.
  std::vector<Read> seen;
  auto read = [&] {
    Read r = clock.read_status();
    seen.push_back(r);
    if (r == Read::refresh_due) clock.refresh_began();
    return r;
  };
  read();  // the wait begins: the last retrace is over
  read();  // not in a retrace: sleep to the next refresh
  read();  // the retrace is still on
  read();  // now it is over
  read();  // and the next refresh is due
  clock.note_other_work();
  read();
  EXPECT_EQ(seen, (std::vector<Read>{Read::wait_begins, Read::refresh_due, Read::in_retrace,
                                     Read::retrace_over, Read::refresh_due, Read::wait_begins}));
  EXPECT_EQ(clock.waits(), 2);
}

TEST(IntervalTimerTest, TicksFallExactlyOnTheirDueDotsCountedFromTheDivisorWrite) {
  pc::IntervalTimer timer;
  int ticks = 0;
  timer.set_vector({[](void* n) { ++*static_cast<int*>(n); }, &ticks});
  timer.write_mode(0x36);
  const pc::Dots written = 1000;
  EXPECT_FALSE(timer.write_channel0(0xBB, written));
  EXPECT_TRUE(timer.write_channel0(0x40, written));  // 16571
  // Tick j is due at written + j * 16571 * 25175000 / 1193182 dots.
  auto due = [&](long long j) { return written + (j * 16571LL * pc::kDotClockHz + pc::kTimerInputHz - 1) / pc::kTimerInputHz; };
  // The timer says when each is due: what a real-time ticker sleeps until.
  EXPECT_EQ(timer.next_tick_due(), due(1));
  timer.deliver_ticks_until(due(1) - 1);
  EXPECT_EQ(ticks, 0);
  timer.deliver_ticks_until(due(1));
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(timer.next_tick_due(), due(2));
  timer.deliver_ticks_until(due(1000));
  EXPECT_EQ(ticks, 1000);
  EXPECT_EQ(timer.next_tick_due(), due(1001));
  // A new divisor restarts the count at its write.
  timer.write_channel0(0xFF, due(1000) + 5);
  timer.write_channel0(0xFF, due(1000) + 5);
  timer.deliver_ticks_until(due(1000) + 5 + 65535LL * pc::kDotClockHz / pc::kTimerInputHz);
  EXPECT_EQ(ticks, 1000);
  timer.deliver_ticks_until(due(1000) + 6 + 65535LL * pc::kDotClockHz / pc::kTimerInputHz);
  EXPECT_EQ(ticks, 1001);
  // On a nanosecond clock (the real-time ticker's) the same schedule counts
  // in nanoseconds from the restart.
  timer.restart_schedule(7, 1'000'000'000);
  const long long period_ns = (65535LL * 1'000'000'000 + pc::kTimerInputHz - 1) / pc::kTimerInputHz;
  EXPECT_EQ(timer.next_tick_due(), 7 + period_ns);
  timer.deliver_ticks_until(7 + period_ns - 1);
  EXPECT_EQ(ticks, 1001);
  timer.deliver_ticks_until(7 + 2 * period_ns);
  EXPECT_EQ(ticks, 1003);
}

}  // namespace

namespace {

TEST(VgaDacTest, ABlockOutputIsTheSameAsItsBytesOneByOne) {
  // From every starting entry and component, across the wrap past entry 255.
  std::vector<std::uint8_t> values(800);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint8_t>(i * 37 + 5);
  for (int start : {0, 1, 100, 254, 255})
    for (int component = 0; component < 3; ++component)
      for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{765}, std::size_t{768}, std::size_t{800}}) {
        pc::VgaDac one_by_one, block;
        for (pc::VgaDac* dac : {&one_by_one, &block}) {
          dac->write_index(static_cast<std::uint8_t>(start));
          for (int c = 0; c < component; ++c) dac->write_data(0x3F);
        }
        for (std::size_t i = 0; i < count; ++i) one_by_one.write_data(values[i]);
        block.write_data(values.data(), count);
        one_by_one.write_data(1);  // the position after the block
        block.write_data(1);
        EXPECT_TRUE(std::equal(one_by_one.colours(), one_by_one.colours() + pc::kDacBytes, block.colours()))
            << start << " " << component << " " << count;
      }
}

}  // namespace
