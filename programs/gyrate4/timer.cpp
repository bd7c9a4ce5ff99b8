#include "programs/gyrate4/timer.h"

#include "programs/gyrate4/gyrate4.h"

namespace gyrate4 {

namespace {

// The tick may run on a thread of its own (a real-time ticker): its State,
// and with it the run, comes with the vector, as an interrupt handler's
// data segment would.
void tick_entry(void* context) { tick_handler(*static_cast<State*>(context)); }

// Mode 36h: channel 0, low byte then high byte, square wave, binary.
void set_timer_divisor(pc::ProgramFace& m, std::uint8_t low, std::uint8_t high) {
  m.port_out(pc::kTimerModePort, 0x36);
  m.port_out(pc::kTimerChannel0Port, low);
  m.port_out(pc::kTimerChannel0Port, high);
}

}  // namespace

TickInstall::TickInstall(State& s) : machine_(s.run.machine), state_(s) {
  state_.old_tick_handler = machine_.tick_vector();
  machine_.set_tick_vector({&tick_entry, &state_});
  set_timer_divisor(machine_, 0xBB, 0x40);  // 40BBh = 16571
}

TickInstall::~TickInstall() {
  machine_.set_tick_vector(state_.old_tick_handler);
  set_timer_divisor(machine_, 0xFF, 0xFF);  // 65535, not the BIOS's 65536
}

void tick_handler(State& s) {
  s.angle.store(static_cast<std::uint8_t>(s.angle.load(std::memory_order_relaxed) + 1));
  s.wave = s.wave + 0.034906;
  if (s.old_tick_handler.function) s.old_tick_handler.function(s.old_tick_handler.context);
}

}  // namespace gyrate4
