#pragma once
// A small PC of our own, made of parts with their own state: the 1 MiB
// real-mode address space with video memory at A000h, the DOS memory
// allocator, the run time's pending I/O result, the VGA (mode, DAC, retrace
// clock), the keyboard, and the interval timer with vector 1Ch. A host,
// test or tool makes its own and hands it to the program it runs; any
// number can exist side by side.
//
// It has two faces. ProgramFace is what a program calls, as it would the
// hardware: ports, BIOS, DOS, memory, the tick vector, its console; the
// support modules see no more than that. Machine adds what a host or test
// does: attach a Backend (the port: show frames, keep time, hand over
// input) and say where timer ticks come from, deliver input and stop
// requests, watch through observer lists, and inspect each part's state.
//
// The retrace clock counts every call that reaches a device (a port, a
// BIOS or DOS call, the tick vector) as the program's "other work", except
// a read of the input status port: those reach the devices only through
// work(), which notes it. Memory, the console, the run time's files, the
// break flag and holding the ticks off are no device I/O and do not count.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>

#include "machine/backend.h"
#include "machine/dos_files.h"
#include "machine/dos_memory.h"
#include "machine/hardware.h"
#include "machine/input_event.h"
#include "machine/interval_timer.h"
#include "machine/keyboard.h"
#include "machine/observers.h"
#include "machine/program.h"
#include "machine/real_time_ticker.h"
#include "machine/vga.h"

namespace pc {

// Where the interval timer's ticks come from.
enum class Ticks {
  in_retrace_waits,  // due ticks delivered exactly, by the backend's clock, at each refresh
  real_time,         // a thread ticks on the real clock (hosts with threads and a real clock)
};

class ProgramFace {
 public:
  ProgramFace(const ProgramFace&) = delete;
  ProgramFace& operator=(const ProgramFace&) = delete;

  // --- Memory -------------------------------------------------------------------
  // Pointer to linear address addr, checked to leave room for len bytes.
  std::uint8_t* linear(std::uint32_t addr, std::size_t len = 1);
  std::uint8_t* segment_pointer(std::uint16_t segment, std::size_t len = 1) {
    return linear(std::uint32_t{segment} << 4, len);
  }
  std::uint8_t* video_memory() { return segment_pointer(kVideoSegment, kScreenBytes); }

  // --- Ports --------------------------------------------------------------------
  void port_out(std::uint16_t port, std::uint8_t value);
  // count bytes to one port in a row: a block output (REP OUTSB).
  void port_out_bytes(std::uint16_t port, const std::uint8_t* bytes, std::size_t count);
  std::uint8_t port_in(std::uint16_t port);

  // --- BIOS ---------------------------------------------------------------------
  void bios_set_video_mode(std::uint8_t mode);  // INT 10h, AH = 0
  bool bios_key_available();  // INT 16h, AH = 1
  Keystroke bios_read_key();  // INT 16h, AH = 0; waits for a key
  void empty_keyboard_buffer();
  // The break key was pressed (the BIOS's break flag).
  bool break_pressed() const { return devices_.keyboard.break_pressed(); }

  // --- DOS ----------------------------------------------------------------------
  DosMemory::Allocation dos_allocate(std::uint16_t paragraphs);  // 48h
  bool dos_free(std::uint16_t segment);                         // 49h
  // 5802h/5803h: this machine has no upper memory, so both fail (carry set).
  bool dos_get_upper_memory_link(std::uint8_t& state);
  bool dos_set_upper_memory_link(std::uint8_t state);
  // 0Bh: FFh when a character is ready. A pending break ends the program
  // with exit code 255, as DOS's break check does.
  std::uint8_t dos_input_status();
  // The run time's pending I/O result, which the run time's files report to.
  DosFiles& files() { return devices_.files; }
  // Where the program writes its lines (standard output unless redirected).
  std::ostream& console() { return *console_; }

  // --- Timer ----------------------------------------------------------------------
  TickHandler tick_vector() { return work().timer.vector(); }
  void set_tick_vector(TickHandler handler) { work().timer.set_vector(handler); }
  // Holds timer ticks off while alive, as CLI..STI does.
  std::unique_lock<std::recursive_mutex> hold_ticks() { return devices_.timer.hold_ticks(); }

 protected:
  ProgramFace();
  ~ProgramFace();

  struct Devices {
    DosMemory dos_memory;
    DosFiles files;
    Vga vga;
    Keyboard keyboard;
    IntervalTimer timer;
  };
  struct StopRequest {
    bool requested = false;
    int exit_code = 0;
  };

  Devices& work() {
    devices_.vga.note_other_work();
    return devices_;
  }
  void deliver(const InputEvent& event);
  void request_stop(int exit_code = 0);
  std::uint8_t read_input_status();
  void show_next_refresh();
  void pump_events();
  // The time a divisor write counts from: the clock of whoever delivers the ticks.
  std::int64_t tick_clock_now() { return ticker_ ? ticker_->now() : backend_->now(); }

  std::unique_ptr<std::uint8_t[]> memory_;
  Devices devices_;
  StopRequest stop_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<RealTimeTicker> ticker_;  // only with Ticks::real_time
  std::ostream* console_ = nullptr;
  Observers<std::int64_t> wait_begins_;
  Observers<std::int64_t> wait_ended_;
  Observers<std::uint8_t> mode_changes_;
};

class Machine : public ProgramFace {
 public:
  Machine();
  ~Machine();

  // Power-on: memory zeroed, default allocator arena, text mode, DAC black,
  // empty keyboard, timer at its BIOS rate, no stop request, the headless
  // backend with ticks in retrace waits, console on standard output.
  // Observers stay subscribed.
  void power_on();

  // --- The host ----------------------------------------------------------------
  // Ends the old backend (and its ticks) and takes this one.
  void attach(std::unique_ptr<Backend> backend, Ticks ticks = Ticks::in_retrace_waits);
  Backend& backend() { return *backend_; }
  // A key event or a stop request, from the host or a script.
  using ProgramFace::deliver;
  // From now on every key check reports a key, so the program leaves
  // through its own normal end. The first request's exit code stays.
  using ProgramFace::request_stop;
  bool stop_requested() const { return stop_.requested; }
  int stop_exit_code() const { return stop_.exit_code; }
  void set_console(std::ostream* out);

  // --- Observers ------------------------------------------------------------------
  // Retrace wait #n begins (the program's first status read after other
  // work) or returns (the refresh it waited for has begun and been shown).
  [[nodiscard]] Subscription on_retrace_wait_begins(Observers<std::int64_t>::Handler handler) {
    return wait_begins_.subscribe(std::move(handler));
  }
  [[nodiscard]] Subscription on_retrace_wait_ended(Observers<std::int64_t>::Handler handler) {
    return wait_ended_.subscribe(std::move(handler));
  }
  // A mode set is about to take effect: video memory and the DAC still
  // show what the old mode left.
  [[nodiscard]] Subscription on_video_mode_change(Observers<std::uint8_t>::Handler handler) {
    return mode_changes_.subscribe(std::move(handler));
  }

  // --- Inspection: no program's work ---------------------------------------------
  std::uint8_t video_mode() const { return devices_.vga.mode(); }
  const std::uint8_t* dac() const { return devices_.vga.dac(); }
  // Retrace waits begun so far.
  std::int64_t retrace_waits() const { return devices_.vga.retrace_waits(); }
  std::size_t keyboard_buffer_size() const { return devices_.keyboard.buffered(); }
  std::uint32_t timer_divisor() const { return devices_.timer.divisor(); }
  // The allocator itself, for tests and tools that set its arena or count its calls.
  DosMemory& dos_memory() { return devices_.dos_memory; }
};

}  // namespace pc
