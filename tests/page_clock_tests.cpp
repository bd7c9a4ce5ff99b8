// The live page's clock: Pause holds it, Step lands on the next refresh's
// start, slow motion runs it at exactly 1/slowdown of real time, and none
// of them makes it jump.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine/clock.h"
#include "web/page_clock.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kStart = 7 * kSecond;  // the page's real clock when the run starts

TEST(PageClock, RunsAtOneOverItsSlowdownAndWakesASleeperAtTheRightRealTime) {
  for (int slowdown : {1, 2, 4}) {
    SCOPED_TRACE(slowdown);
    web::PageClock clock;
    clock.set_slowdown(slowdown, 0);
    clock.restart(kStart);
    EXPECT_EQ(clock.now(kStart), 0);
    EXPECT_EQ(clock.now(kStart + kSecond), pc::kDotClockHz / slowdown);
    // A sleep until refresh 10 ends when the clock has reached it, not before.
    const pc::Dots t = pc::refresh_start(10);
    const auto wait = clock.real_ns_until(t, kStart);
    ASSERT_TRUE(wait.has_value());
    EXPECT_GE(clock.now(kStart + *wait), t);
    EXPECT_LT(clock.now(kStart + *wait - 1'000'000), t);
    EXPECT_EQ(clock.real_ns_until(t, kStart + *wait), 0);
  }
}

TEST(PageClock, ChangesOfPaceAndPausesNeverMakeItJump) {
  web::PageClock clock;
  clock.restart(kStart);
  const pc::Dots at_one_second = clock.now(kStart + kSecond);
  clock.set_slowdown(4, kStart + kSecond);
  EXPECT_EQ(clock.now(kStart + kSecond), at_one_second);
  EXPECT_EQ(clock.now(kStart + 2 * kSecond), at_one_second + pc::kDotClockHz / 4);

  clock.set_paused(true, kStart + 2 * kSecond);
  const pc::Dots held = clock.now(kStart + 2 * kSecond);
  EXPECT_EQ(clock.now(kStart + 60 * kSecond), held);
  EXPECT_FALSE(clock.real_ns_until(held + 1, kStart + 60 * kSecond).has_value())
      << "no real time brings a paused clock on";
  EXPECT_EQ(clock.real_ns_until(held, kStart + 60 * kSecond), 0);

  clock.set_paused(false, kStart + 60 * kSecond);
  EXPECT_EQ(clock.now(kStart + 61 * kSecond), held + pc::kDotClockHz / 4);
}

TEST(PageClock, StepPausesAndMovesToTheStartOfTheNextRefreshOneAtATime) {
  struct Case {
    const char* what;
    bool paused_first;
    std::int64_t run_ns;  // real time run before the first step
  };
  for (const Case& c : {Case{"paused mid-refresh", true, kSecond / 100},
                        Case{"running mid-refresh", false, kSecond / 100},
                        Case{"paused at a refresh's start", true, 0}}) {
    SCOPED_TRACE(c.what);
    web::PageClock clock;
    clock.restart(kStart);
    const std::int64_t real = kStart + c.run_ns;
    if (c.paused_first) clock.set_paused(true, real);
    const std::int64_t refresh = pc::next_refresh_after(clock.now(real));
    clock.step(real);
    EXPECT_TRUE(clock.paused());
    EXPECT_EQ(clock.now(real + kSecond), pc::refresh_start(refresh));
    clock.step(real + 2 * kSecond);
    EXPECT_EQ(clock.now(real + 3 * kSecond), pc::refresh_start(refresh + 1));
  }
}

// The program sleeps until a refresh's start and its timer fires late, when
// real time has passed it: a pause (or a step) pressed in between must not
// let that frame through, since the picture on screen is what was paused.
TEST(PageClock, APauseWhileTheProgramSleepsHoldsTheClockShortOfTheFrameItWaitsFor) {
  const pc::Dots t = pc::refresh_start(10);
  web::PageClock timing;
  timing.restart(kStart);
  const std::int64_t real_at_t = kStart + *timing.real_ns_until(t, kStart);
  struct Case {
    const char* what;
    bool sleeping;
    std::int64_t pressed_at;  // real time of the press
    bool step;                // Step rather than Pause
    pc::Dots held;            // where the clock stands afterwards
  };
  const std::int64_t before_t = real_at_t - kSecond / 1000;
  for (const Case& c : {
           Case{"paused before t", true, before_t, false, timing.now(before_t)},
           Case{"paused after t, the timer not yet fired", true, real_at_t + kSecond / 100, false, t - 1},
           Case{"no sleeper: held where it is", false, real_at_t + kSecond / 100, false,
                timing.now(real_at_t + kSecond / 100)},
           Case{"stepped after t: the frame waited for, not the one after", true,
                real_at_t + kSecond / 100, true, t},
       }) {
    SCOPED_TRACE(c.what);
    web::PageClock clock;
    clock.restart(kStart);
    if (c.sleeping) clock.sleeping_until(t);
    if (c.step)
      clock.step(c.pressed_at);
    else
      clock.set_paused(true, c.pressed_at);
    EXPECT_EQ(clock.now(c.pressed_at + 60 * kSecond), c.held);
    if (c.held < t) {
      EXPECT_FALSE(clock.real_ns_until(t, c.pressed_at + 60 * kSecond).has_value());
    }
  }
}

TEST(PageClock, ARestartStartsAtZeroRunningAndKeepsTheSlowdown) {
  web::PageClock clock;
  clock.restart(0);
  clock.set_slowdown(2, 0);
  clock.step(kSecond);
  clock.restart(kStart);
  EXPECT_FALSE(clock.paused());
  EXPECT_EQ(clock.slowdown(), 2);
  EXPECT_EQ(clock.now(kStart + kSecond), pc::kDotClockHz / 2);
  clock.set_slowdown(0, kStart);
  EXPECT_EQ(clock.slowdown(), 1) << "below 1 is taken as 1";
}

}  // namespace
