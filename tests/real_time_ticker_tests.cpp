#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

}  // namespace
