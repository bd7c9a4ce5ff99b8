#include "machine/machine.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "machine/headless_backend.h"

namespace pc {

ProgramFace::ProgramFace() : memory_(new std::uint8_t[kAddressSpaceBytes]) {}

ProgramFace::~ProgramFace() = default;

Machine::Machine() { power_on(); }

Machine::~Machine() {
  // No tick may run while the parts it reaches go.
  ticker_.reset();
}

void Machine::power_on() {
  attach(std::make_unique<HeadlessBackend>());
  std::memset(memory_.get(), 0, kAddressSpaceBytes);
  // No tick can run now (the ticker is gone), so the devices can be rebuilt.
  std::destroy_at(&devices_);
  std::construct_at(&devices_);
  stop_ = StopRequest{};
  console_ = &std::cout;
}

void Machine::attach(std::unique_ptr<Backend> backend, Ticks ticks) {
  // The ticks stop before the old backend goes, and start after the new one is in.
  const bool had_ticker = ticker_ != nullptr;
  ticker_.reset();
  backend_ = std::move(backend);
  if (ticks == Ticks::real_time)
    ticker_ = std::make_unique<RealTimeTicker>(devices_.timer);  // the schedule moves to its clock
  else if (had_ticker)
    devices_.timer.restart_schedule(backend_->now(), kDotClockHz);  // and back to the backend's
}

void Machine::set_console(std::ostream* out) { console_ = out ? out : &std::cout; }

// --- Input from the host ----------------------------------------------------------

void ProgramFace::deliver(const InputEvent& event) {
  if (event.kind == InputEvent::Kind::stop)
    request_stop(event.exit_code);
  else
    devices_.keyboard.deliver(event);
}

void ProgramFace::request_stop(int exit_code) {
  if (stop_.requested) return;
  stop_ = StopRequest{true, exit_code};
}

void ProgramFace::pump_events() {
  while (auto event = backend_->poll_event()) deliver(*event);
}

// --- Memory -------------------------------------------------------------------------

std::uint8_t* ProgramFace::linear(std::uint32_t addr, std::size_t len) {
  if (addr > kAddressSpaceBytes || len > kAddressSpaceBytes - addr)
    throw std::out_of_range("access outside the 1 MiB address space");
  return memory_.get() + addr;
}

// --- Ports ----------------------------------------------------------------------------

void ProgramFace::port_out(std::uint16_t port, std::uint8_t value) {
  Devices& d = work();
  if (Vga::decodes_output(port)) {
    d.vga.port_out(port, value);
  } else if (IntervalTimer::decodes_output(port)) {
    if (d.timer.port_out(port, value, tick_clock_now()) && ticker_) ticker_->schedule_changed();
  }
}

void ProgramFace::port_out_bytes(std::uint16_t port, const std::uint8_t* bytes, std::size_t count) {
  if (Vga::decodes_output(port)) {
    work().vga.port_out_bytes(port, bytes, count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) port_out(port, bytes[i]);
}

std::uint8_t ProgramFace::port_in(std::uint16_t port) {
  if (port == kInputStatusPort) return read_input_status();
  Devices& d = work();
  if (port == kKeyboardDataPort) {
    pump_events();
    return stop_.requested ? kEscMakeCode : d.keyboard.data_port();
  }
  return 0xFF;
}

std::uint8_t ProgramFace::read_input_status() {
  pump_events();
  Vga& vga = devices_.vga;
  switch (vga.read_status()) {
    case RetraceClock::Read::wait_begins:
      wait_begins_.notify(vga.retrace_waits());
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
void ProgramFace::show_next_refresh() {
  const Dots next = refresh_start(next_refresh_after(backend_->now()));
  backend_->sleep_until(next);
  if (!ticker_) devices_.timer.deliver_ticks_until(next);
  backend_->present(video_memory(), devices_.vga.dac());
  devices_.vga.refresh_began();
  wait_ended_.notify(devices_.vga.retrace_waits());
}

// --- BIOS -------------------------------------------------------------------------------

void ProgramFace::bios_set_video_mode(std::uint8_t mode) {
  Devices& d = work();
  // The backend hears first: a window that cannot open ends the program
  // before the mode set changes anything.
  backend_->video_mode_changed(mode);
  mode_changes_.notify(mode);
  d.vga.set_mode(mode, segment_pointer(kVideoSegment, 0x10000));
}

bool ProgramFace::bios_key_available() {
  Keyboard& keyboard = work().keyboard;
  pump_events();
  return stop_.requested || keyboard.keystroke_waiting();
}

Keystroke ProgramFace::bios_read_key() {
  Keyboard& keyboard = work().keyboard;
  pump_events();
  while (!keyboard.keystroke_waiting() && !stop_.requested) {
    if (auto event = backend_->wait_event())
      deliver(*event);
    else
      request_stop(0);
  }
  if (!keyboard.keystroke_waiting()) return Keystroke{27, kEscMakeCode};  // the stop reads as Esc
  return keyboard.take_keystroke();
}

void ProgramFace::empty_keyboard_buffer() { work().keyboard.empty_buffer(); }

// --- DOS ------------------------------------------------------------------------------

DosMemory::Allocation ProgramFace::dos_allocate(std::uint16_t paragraphs) {
  return work().dos_memory.allocate(paragraphs);
}

bool ProgramFace::dos_free(std::uint16_t segment) { return work().dos_memory.free(segment); }

bool ProgramFace::dos_get_upper_memory_link(std::uint8_t& /*state*/) {
  work();
  return false;
}

bool ProgramFace::dos_set_upper_memory_link(std::uint8_t /*state*/) {
  work();
  return false;
}

std::uint8_t ProgramFace::dos_input_status() {
  Keyboard& keyboard = work().keyboard;
  pump_events();
  if (keyboard.break_pressed()) throw ProgramExit{255};
  return (stop_.requested || keyboard.keystroke_waiting()) ? 0xFF : 0x00;
}

}  // namespace pc
