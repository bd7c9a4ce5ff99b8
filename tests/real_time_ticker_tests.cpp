#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "machine/headless_backend.h"
#include "machine/real_time_ticker.h"
#include "support/memblock.h"
#include "support/program.h"
#include "test_support.h"

namespace {

using Clock = pc::RealTimeTicker::Clock;
using namespace std::chrono_literals;

// Waits until done(); the minute is only a guard against a hang.
template <typename Done>
bool eventually(Done done) {
  const auto give_up = Clock::now() + 60s;
  while (!done() && Clock::now() < give_up) std::this_thread::sleep_for(1ms);
  return done();
}

Clock::duration period(std::uint32_t divisor) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
      static_cast<std::int64_t>(divisor) * 1'000'000'000 / pc::kTimerInputHz));
}

// A timer whose vector counts its ticks into count.
struct CountingTimer {
  explicit CountingTimer(std::atomic<int>& count) {
    timer.set_vector({[](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &count});
  }
  // Channel 0's divisor written now, by the ticker's clock, as the machine writes it.
  void set_divisor(pc::RealTimeTicker& ticker, std::uint16_t divisor) {
    timer.write_mode(0x36);
    timer.write_channel0(static_cast<std::uint8_t>(divisor), ticker.now());
    timer.write_channel0(static_cast<std::uint8_t>(divisor >> 8), ticker.now());
    ticker.schedule_changed();
  }
  pc::IntervalTimer timer;
};

TEST(RealTimeTickerTest, TicksWhileAliveAndNeverAfter) {
  std::atomic<int> ticks{0};
  CountingTimer counting(ticks);
  {
    pc::RealTimeTicker ticker(counting.timer);
    counting.set_divisor(ticker, 1193);  // about 1000 a second
    EXPECT_TRUE(eventually([&] { return ticks >= 5; }));
  }
  const int seen = ticks;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks, seen);
}

TEST(RealTimeTickerTest, ANewDivisorTakesEffectAtTheWriteNotAtTheOldRatesNextTick) {
  std::atomic<int> ticks{0};
  CountingTimer counting(ticks);
  pc::RealTimeTicker ticker(counting.timer);
  counting.set_divisor(ticker, 65535);  // a tick every 54.9 ms
  EXPECT_TRUE(eventually([&] { return ticks >= 1; }));
  const auto before = Clock::now();
  counting.set_divisor(ticker, 16571);  // 13.9 ms, as gyrate4 sets it
  const auto after = Clock::now();
  // The first tick at the new rate is due one new period after the write,
  // whatever was left of the old period.
  const auto due = ticker.next_tick_due();
  EXPECT_GE(due, before + period(16571));
  EXPECT_LE(due, after + period(16571));
  const int seen = ticks;
  EXPECT_TRUE(eventually([&] { return ticks > seen; }));
}

class MachineTicksTest : public testing_support::MachineTest {
 protected:
  void set_divisor(std::uint16_t divisor) {
    m().port_out(pc::kTimerModePort, 0x36);
    m().port_out(pc::kTimerChannel0Port, static_cast<std::uint8_t>(divisor));
    m().port_out(pc::kTimerChannel0Port, static_cast<std::uint8_t>(divisor >> 8));
  }
};

TEST_F(MachineTicksTest, RealTimeTicksRunTheVectorAndHoldingThemOffHoldsThem) {
  std::atomic<int> ticks{0};
  m().set_tick_vector({[](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &ticks});
  m().attach(std::make_unique<pc::HeadlessBackend>(), pc::Ticks::real_time);
  set_divisor(1193);
  EXPECT_TRUE(eventually([&] { return ticks >= 5; }));
  {
    auto hold = m().hold_ticks();  // no tick runs while they are held off
    const int seen = ticks;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ticks, seen);
  }
  EXPECT_TRUE(eventually([&] { return ticks >= 10; }));
  // The ticker's thread ends here, before the count it writes goes out of scope.
  m().attach(std::make_unique<pc::HeadlessBackend>());
  m().set_tick_vector({});
}

TEST_F(MachineTicksTest, PowerOnEndsRealTimeTicksWithoutDeadlock) {
  // Divisor 2: the thread is almost always about to tick when power_on comes.
  for (int i = 0; i < 20; ++i) {
    m().set_tick_vector({[](void*) {}, nullptr});
    m().attach(std::make_unique<pc::HeadlessBackend>(), pc::Ticks::real_time);
    set_divisor(2);
    std::this_thread::sleep_for(1ms);
    power_on();
  }
  // Back on virtual ticks: none runs outside a retrace wait.
  int ticks = 0;
  m().set_tick_vector({[](void* n) { ++*static_cast<int*>(n); }, &ticks});
  set_divisor(2);
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(ticks, 0);
}

// A tick handler on the real-time ticker's thread reaches the run through
// the context its vector hands it, as gyrate4's gets its State: here it
// counts its ticks into a block of the run's memory with a support call.
// No support call looks for a run of the thread's own, so the ticker's
// thread, which runs no program, can make it.
TEST_F(MachineTicksTest, ATickHandlerOnTheTickerThreadUsesTheRunItWasHanded) {
  struct Ticking {
    support::Run& run;
    support::Segment counter = 0;
    std::atomic<int> ticks{0};
  };
  const int code = support::run_program<Ticking>(m(), [&](Ticking& t) {
    t.counter = support::alloc_segment(t.run, 16);
    std::memset(support::segment_bytes(t.run, t.counter, 16), 0, 16);
    m().set_tick_vector({[](void* context) {
                           auto& ticking = *static_cast<Ticking*>(context);
                           ++*support::segment_bytes(ticking.run, ticking.counter, 1);
                           ++ticking.ticks;
                         },
                         &t});
    m().attach(std::make_unique<pc::HeadlessBackend>(), pc::Ticks::real_time);
    set_divisor(1193);
    const bool ticked = eventually([&] { return t.ticks >= 5; });
    m().attach(std::make_unique<pc::HeadlessBackend>());  // the ticker's thread has ended
    m().set_tick_vector({});
    EXPECT_TRUE(ticked);
    EXPECT_EQ(*support::segment_bytes(t.run, t.counter, 1), static_cast<std::uint8_t>(t.ticks));
    return support::free_segment(t.run, t.counter) ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
