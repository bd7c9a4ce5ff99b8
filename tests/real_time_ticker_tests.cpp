#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/headless_backend.h"
#include "platform/real_time_ticker.h"
#include "test_support.h"

namespace {

class RealTimeTickerTest : public testing_support::MachineTest {};

TEST_F(RealTimeTickerTest, RunsTheVectorWhileAliveAndNeverAfter) {
  std::atomic<int> ticks{0};
  m().set_tick_vector({[](void* n) { ++*static_cast<std::atomic<int>*>(n); }, &ticks});
  m().port_out(pc::kTimerModePort, 0x36);  // divisor 1193: about 1000 ticks a second
  m().port_out(pc::kTimerChannel0Port, 0xA9);
  m().port_out(pc::kTimerChannel0Port, 0x04);
  int seen;
  {
    pc::RealTimeTicker ticker;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ticks < 5 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(ticks, 5);
    {
      auto hold = m().hold_ticks();  // no tick runs while they are held off
      seen = ticks;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(ticks, seen);
    }
  }
  seen = ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ticks, seen);
}

// A backend that keeps the ticks on the real clock, as a window does.
class TickingBackend : public pc::HeadlessBackend {
 public:
  bool runs_own_timer() const override { return true; }

 private:
  pc::RealTimeTicker ticker_;
};

TEST_F(RealTimeTickerTest, ResetEndsATickingBackendWithoutDeadlock) {
  // Divisor 2: the thread is almost always about to tick, so it is waiting
  // for the tick lock whenever reset takes it.
  for (int i = 0; i < 20; ++i) {
    m().port_out(pc::kTimerModePort, 0x36);
    m().port_out(pc::kTimerChannel0Port, 2);
    m().port_out(pc::kTimerChannel0Port, 0);
    m().set_tick_vector({[](void*) {}, nullptr});
    m().set_backend(std::make_unique<TickingBackend>());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m().reset();
    m().set_console(nullptr);
  }
  EXPECT_FALSE(m().backend().runs_own_timer());
}

}  // namespace
