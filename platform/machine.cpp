/*
 * Carries out a program's DOS, BIOS and port calls on the emulated devices, while the attached
 * backend supplies time, input and display. Host events enter through pump_events(), which the
 * input checks and status-port reads call before they look at any state. Time advances in
 * show_next_refresh(), which sleeps, delivers ticks, presents the frame and then tells the
 * listeners, in that order. A stop request stays set until power_on() and reads as Esc, so a
 * program waiting for a key can still come to its own end.
 */
#include "platform/machine.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "platform/headless_backend.h"

namespace pc {

Machine::Machine() : memory_(new std::uint8_t[kAddressSpaceBytes]) { power_on(); }

Machine::~Machine() = default;

void Machine::power_on() {
  attach(std::make_unique<HeadlessBackend>());
  std::memset(memory_.get(), 0, kAddressSpaceBytes);
  // No tick can run now (the ticker is gone), so the devices can be rebuilt.
  std::destroy_at(&devices_);
  // Rebuilt in place because the timer holds a mutex, which rules out the plain assignment used
  // for the two lines below.
  std::construct_at(&devices_);
  retrace_ = RetraceClock{};
  stop_ = StopRequest{};
  console_ = &std::cout;
}

// Memory, devices and a stop request carry over to the new backend. A new ticker starts at the
// timer's present divisor, and port_out() passes later changes on to it.
void Machine::attach(std::unique_ptr<Backend> backend, Ticks ticks) {
  // The ticks stop before the old backend goes, and start after the new one is in.
  ticker_.reset();
  backend_ = std::move(backend);
  if (ticks == Ticks::real_time)
    ticker_ = std::make_unique<RealTimeTicker>([this] { devices_.timer.tick(); },
                                               devices_.timer.divisor());
}

void Machine::set_console(std::ostream* out) { console_ = out ? out : &std::cout; }

// --- Input from the host ----------------------------------------------------------

void Machine::deliver(const InputEvent& event) {
  if (event.kind == InputEvent::Kind::stop)
    request_stop(event.exit_code);
  else
    devices_.keyboard.deliver(event);
}

void Machine::request_stop(int exit_code) {
  if (stop_.requested) return;
  stop_ = StopRequest{true, exit_code};
}

void Machine::pump_events() {
  while (auto event = backend_->poll_event()) deliver(*event);
}

// --- Memory -------------------------------------------------------------------------

std::uint8_t* Machine::linear(std::uint32_t addr, std::size_t len) {
  // Testing addr first keeps the subtraction from wrapping, and addr + len is never formed. For
  // example, FFFF0h with 16 bytes just fits, and with 17 it throws.
  if (addr > kAddressSpaceBytes || len > kAddressSpaceBytes - addr)
    throw std::out_of_range("access outside the 1 MiB address space");
  return memory_.get() + addr;
}

// --- DOS ------------------------------------------------------------------------------

DosMemory::Allocation Machine::dos_allocate(std::uint16_t paragraphs) {
  return work().dos_memory.allocate(paragraphs);
}

bool Machine::dos_free(std::uint16_t segment) { return work().dos_memory.free(segment); }

bool Machine::dos_get_upper_memory_link(std::uint8_t& /*state*/) {
  work();
  return false;
}

bool Machine::dos_set_upper_memory_link(std::uint8_t /*state*/) {
  work();
  return false;
}

std::uint8_t Machine::dos_input_status() {
  Keyboard& keyboard = work().keyboard;
  pump_events();
  // Checked after the pump, so a break that has just arrived counts, and it takes precedence over
  // a stop request.
  if (keyboard.break_pressed()) throw ProgramExit{255};
  return (stop_.requested || keyboard.keystroke_waiting()) ? 0xFF : 0x00;
}

// --- VGA ------------------------------------------------------------------------------

void Machine::bios_set_video_mode(std::uint8_t mode) {
  Devices& d = work();
  // The backend hears first: a window that cannot open ends the program
  // before the mode set changes anything.
  backend_->video_mode_changed(mode);
  // Listeners run while the old mode and video memory are still in place.
  mode_changes_.notify(mode);
  d.mode = mode;
  if (mode == kGraphicsMode) {
    std::memset(segment_pointer(kVideoSegment, 0x10000), 0, 0x10000);
    d.dac.blacken();
  } else {
    d.dac.write_index(0);
  }
}

void Machine::port_out(std::uint16_t port, std::uint8_t value) {
  Devices& d = work();
  switch (port) {
    case kDacWriteIndexPort:
      d.dac.write_index(value);
      break;
    case kDacDataPort:
      d.dac.write_data(value);
      break;
    case kTimerModePort:
      d.timer.write_mode(value);
      break;
    case kTimerChannel0Port:
      // write_channel0() returns true only for the high byte, so the ticker never sees half a
      // divisor. Writing 00h then 40h gives 16384, about 72.8 ticks a second.
      if (d.timer.write_channel0(value, backend_->now()) && ticker_)
        ticker_->set_divisor(d.timer.divisor());
      break;
    default:
      break;
  }
}

void Machine::port_out_bytes(std::uint16_t port, const std::uint8_t* bytes, std::size_t count) {
  if (port == kDacDataPort) {
    work().dac.write_data(bytes, count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) port_out(port, bytes[i]);
}

std::uint8_t Machine::port_in(std::uint16_t port) {
  if (port == kInputStatusPort) return read_input_status();
  Devices& d = work();
  if (port == kKeyboardDataPort) {
    pump_events();
    return stop_.requested ? kEscMakeCode : d.keyboard.data_port();
  }
  return 0xFF;
}

std::uint8_t Machine::read_input_status() {
  pump_events();
  switch (retrace_.read_status()) {
    case RetraceClock::Read::wait_begins:
      wait_begins_.notify(retrace_.waits());
      // Polls again so that input queued as this wait begins is already delivered when the read
      // returns.
      pump_events();
      return 0;
    case RetraceClock::Read::in_retrace:
      return kRetraceBit;
    case RetraceClock::Read::retrace_over:
      return 0;
    case RetraceClock::Read::refresh_due:
      show_next_refresh();
      return kRetraceBit;
  }
  return 0;
}

// A busy loop on the status port would spin until the next refresh starts:
// sleep until then instead, deliver the ticks that fell due meanwhile, and
// show the frame.
void Machine::show_next_refresh() {
  const Dots next = refresh_start(next_refresh_after(backend_->now()));
  backend_->sleep_until(next);
  // A live ticker already delivers the ticks on its own thread, so doing it here too would run
  // them twice. They come before present(), so what a tick handler draws is in this frame.
  if (!ticker_) devices_.timer.deliver_ticks_until(next);
  backend_->present(video_memory(), devices_.dac.colours());
  retrace_.refresh_began();
  wait_ended_.notify(retrace_.waits());
}

// --- Keyboard ---------------------------------------------------------------------------

bool Machine::bios_key_available() {
  Keyboard& keyboard = work().keyboard;
  pump_events();
  return stop_.requested || keyboard.keystroke_waiting();
}

Keystroke Machine::bios_read_key() {
  Keyboard& keyboard = work().keyboard;
  pump_events();
  // An event need not produce a keystroke, a key release for instance, hence the loop. A backend
  // with no event left to give becomes a stop request, which ends the wait.
  while (!keyboard.keystroke_waiting() && !stop_.requested) {
    if (auto event = backend_->wait_event())
      deliver(*event);
    else
      request_stop(0);
  }
  if (!keyboard.keystroke_waiting()) return Keystroke{27, kEscMakeCode};  // the stop reads as Esc
  return keyboard.take_keystroke();
}

void Machine::empty_keyboard_buffer() { work().keyboard.empty_buffer(); }

}  // namespace pc
