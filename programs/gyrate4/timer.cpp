#include "programs/gyrate4/timer.h"

#include "platform/machine.h"
#include "programs/gyrate4/gyrate4.h"

namespace gyrate4 {

namespace {

void tick_entry(void* /*context*/) { tick_handler(); }

// Mode 36h: channel 0, low byte then high byte, square wave, binary.
void set_timer_divisor(std::uint8_t low, std::uint8_t high) {
  auto& m = pc::machine();
  m.port_out(pc::kTimerModePort, 0x36);
  m.port_out(pc::kTimerChannel0Port, low);
  m.port_out(pc::kTimerChannel0Port, high);
}

}  // namespace

TickInstall::TickInstall() {
  auto& m = pc::machine();
  state().old_tick_handler = m.tick_vector();
  m.set_tick_vector({&tick_entry, nullptr});
  set_timer_divisor(0xBB, 0x40);  // 40BBh = 16571
}

TickInstall::~TickInstall() {
  pc::machine().set_tick_vector(state().old_tick_handler);
  set_timer_divisor(0xFF, 0xFF);  // 65535, not the BIOS's 65536
}

void tick_handler() {
  State& s = state();
  s.angle.store(static_cast<std::uint8_t>(s.angle.load(std::memory_order_relaxed) + 1));
  s.wave = s.wave + 0.034906;
  if (s.old_tick_handler.function) s.old_tick_handler.function(s.old_tick_handler.context);
}

}  // namespace gyrate4
