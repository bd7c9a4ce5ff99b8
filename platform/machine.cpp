#include "platform/machine.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "platform/headless_backend.h"

namespace pc {

namespace {
// A retrace lasts two scan lines; a program polling the status port sees it
// end by its second look.
constexpr int kReadsPerRetrace = 1;
constexpr std::uint8_t kEscMakeCode = 0x01;
}  // namespace

Machine::Machine() : memory_(new std::uint8_t[kAddressSpaceBytes]) { reset(); }

Machine::~Machine() = default;

void Machine::reset() {
  // The old backend ends only after the ticks are let go again: one that
  // owns a real-time ticker joins its thread, which may be waiting to tick.
  std::unique_ptr<Backend> old_backend = std::make_unique<HeadlessBackend>();
  std::lock_guard lock(tick_mutex_);
  std::memset(memory_.get(), 0, kAddressSpaceBytes);
  dos_memory_ = DosMemory{};
  backend_.swap(old_backend);
  console_ = &std::cout;
  io_result_ = 0;
  file_reads_ = 0;
  mode_ = kTextMode;
  dac_.fill(0);
  dac_index_ = 0;
  dac_component_ = 0;
  fresh_input_status_read_ = true;
  in_retrace_ = false;
  retrace_reads_ = 0;
  retrace_waits_ = 0;
  keyboard_buffer_.clear();
  keyboard_port_ = 0;
  break_pressed_ = false;
  stop_requested_ = false;
  stop_exit_code_ = 0;
  timer_divisor_ = 65536;
  timer_mode_ = 0x36;
  timer_byte_ = 0;
  timer_low_ = 0;
  timer_epoch_ = 0;
  ticks_delivered_ = 0;
  tick_vector_ = {};
}

void Machine::set_backend(std::unique_ptr<Backend> backend) { backend_ = std::move(backend); }

void Machine::set_console(std::ostream* out) { console_ = out ? out : &std::cout; }

// --- Memory -------------------------------------------------------------------

std::uint8_t* Machine::linear(std::uint32_t addr, std::size_t len) {
  if (addr > kAddressSpaceBytes || len > kAddressSpaceBytes - addr)
    throw std::out_of_range("access outside the 1 MiB address space");
  return memory_.get() + addr;
}

// --- DOS ------------------------------------------------------------------------

DosMemory::Allocation Machine::dos_allocate(std::uint16_t paragraphs) {
  other_activity();
  return dos_memory_.allocate(paragraphs);
}

bool Machine::dos_free(std::uint16_t segment) {
  other_activity();
  return dos_memory_.free(segment);
}

bool Machine::dos_get_upper_memory_link(std::uint8_t& /*state*/) {
  other_activity();
  return false;
}

bool Machine::dos_set_upper_memory_link(std::uint8_t /*state*/) {
  other_activity();
  return false;
}

std::uint8_t Machine::dos_input_status() {
  other_activity();
  pump_events();
  if (break_pressed_) throw ProgramExit{255};
  return (stop_requested_ || !keyboard_buffer_.empty()) ? 0xFF : 0x00;
}

int Machine::take_io_result() {
  int code = io_result_;
  io_result_ = 0;
  return code;
}

void Machine::set_io_result(int code) {
  if (io_result_ == 0) io_result_ = code;  // the first failure stays until it is read
}

// --- VGA ------------------------------------------------------------------------

void Machine::bios_set_video_mode(std::uint8_t mode) {
  other_activity();
  // The backend sees the mode first: a window that cannot open ends the
  // program before the mode set changes anything.
  backend_->video_mode_changed(mode);
  mode_ = mode;
  if (mode == kGraphicsMode) {
    std::memset(segment_pointer(kVideoSegment, 0x10000), 0, 0x10000);
    dac_.fill(0);
  }
  dac_index_ = 0;
  dac_component_ = 0;
}

void Machine::port_out(std::uint16_t port, std::uint8_t value) {
  other_activity();
  switch (port) {
    case kDacWriteIndexPort:
      dac_index_ = value;
      dac_component_ = 0;
      break;
    case kDacDataPort:
      dac_[std::size_t{dac_index_} * 3 + dac_component_] = value & 0x3F;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_index_;  // wraps from 255 to 0
      }
      break;
    case kTimerModePort:
      timer_mode_ = value;
      timer_byte_ = 0;
      break;
    case kTimerChannel0Port:
      if (timer_byte_ == 0) {
        timer_low_ = value;
        timer_byte_ = 1;
      } else {
        std::uint32_t divisor = timer_low_ | (std::uint32_t{value} << 8);
        timer_divisor_ = divisor == 0 ? 65536 : divisor;
        timer_byte_ = 0;
        timer_epoch_ = backend_->now();
        ticks_delivered_ = 0;
      }
      break;
    default:
      break;
  }
}

std::uint8_t Machine::port_in(std::uint16_t port) {
  if (port == kInputStatusPort) return read_input_status();
  other_activity();
  if (port == kKeyboardDataPort) {
    pump_events();
    return stop_requested_ ? kEscMakeCode : keyboard_port_;
  }
  return 0xFF;
}

std::uint8_t Machine::read_input_status() {
  pump_events();
  if (fresh_input_status_read_) {
    // A retrace wait begins. Whatever the program did since the last one
    // took time: the retrace that wait returned in is over.
    fresh_input_status_read_ = false;
    in_retrace_ = false;
    backend_->retrace_wait_begins(++retrace_waits_);
    pump_events();
    return 0;
  }
  if (in_retrace_) {
    if (++retrace_reads_ > kReadsPerRetrace) {
      in_retrace_ = false;
      return 0;
    }
    return kRetraceBit;
  }
  // Not in a retrace: a busy loop would spin until the next refresh starts.
  Dots next = refresh_start(next_refresh_after(backend_->now()));
  backend_->sleep_until(next);
  if (!backend_->runs_own_timer()) deliver_ticks_until(next);
  backend_->present(video_memory(), dac_.data());
  in_retrace_ = true;
  retrace_reads_ = 0;
  backend_->retrace_wait_ended(retrace_waits_);
  return kRetraceBit;
}

// --- Keyboard -------------------------------------------------------------------

void Machine::pump_events() {
  while (auto event = backend_->poll_event()) deliver(*event);
}

void Machine::deliver(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::key_down:
      keyboard_port_ = event.make_code;
      if (event.break_key) break_pressed_ = true;
      // A full BIOS buffer drops the keystroke (the PC beeps).
      if (event.has_keystroke && keyboard_buffer_.size() < kBiosKeyboardCapacity)
        keyboard_buffer_.push_back(event.keystroke);
      break;
    case InputEvent::Kind::key_up:
      keyboard_port_ = static_cast<std::uint8_t>(event.make_code | 0x80);
      break;
    case InputEvent::Kind::stop:
      request_stop(event.exit_code);
      break;
  }
}

void Machine::request_stop(int exit_code) {
  if (stop_requested_) return;
  stop_requested_ = true;
  stop_exit_code_ = exit_code;
}

bool Machine::bios_key_available() {
  other_activity();
  pump_events();
  return stop_requested_ || !keyboard_buffer_.empty();
}

Keystroke Machine::bios_read_key() {
  other_activity();
  pump_events();
  while (keyboard_buffer_.empty() && !stop_requested_) {
    if (auto event = backend_->wait_event())
      deliver(*event);
    else
      request_stop(0);
  }
  if (keyboard_buffer_.empty()) return Keystroke{27, kEscMakeCode};  // the stop reads as Esc
  Keystroke k = keyboard_buffer_.front();
  keyboard_buffer_.pop_front();
  return k;
}

void Machine::empty_keyboard_buffer() {
  other_activity();
  keyboard_buffer_.clear();
}

// --- Timer ----------------------------------------------------------------------

TickHandler Machine::tick_vector() {
  std::lock_guard lock(tick_mutex_);
  return tick_vector_;
}

void Machine::set_tick_vector(TickHandler handler) {
  std::lock_guard lock(tick_mutex_);
  tick_vector_ = handler;
}

void Machine::timer_tick() {
  std::lock_guard lock(tick_mutex_);
  if (tick_vector_.function) tick_vector_.function(tick_vector_.context);
}

void Machine::deliver_ticks_until(Dots t) {
  using Wide = __int128;
  // Tick j is due when epoch + j * divisor / 1193182 s <= t, that is when
  // j * divisor * 25175000 <= (t - epoch) * 1193182.
  Wide elapsed = Wide{t - timer_epoch_} * kTimerInputHz;
  Wide per_tick = Wide{timer_divisor_.load()} * kDotClockHz;
  while (Wide{ticks_delivered_ + 1} * per_tick <= elapsed) {
    ++ticks_delivered_;
    timer_tick();
  }
}

Machine& machine() {
  static Machine the_machine;
  return the_machine;
}

}  // namespace pc
