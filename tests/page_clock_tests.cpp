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
