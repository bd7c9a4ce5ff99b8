#pragma once
// A small PC of our own: the 1 MiB real-mode address space with its DOS
// allocator, the VGA (mode, DAC, input status, video memory at A000h), the
// keyboard (BIOS buffer, controller port 60h, DOS input status, the break
// key), the interval timer with the user tick vector 1Ch, and the stop
// request. It is one process-wide object, as the hardware is; reset() puts
// it back to power-on for tests.
//
// Everything a program does to the hardware goes through here, so the two
// backends (headless and window) only have to show frames, keep time and
// deliver input.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>

#include "platform/backend.h"
#include "platform/dos_memory.h"
#include "platform/input_event.h"

namespace pc {

inline constexpr std::size_t kAddressSpaceBytes = std::size_t{1} << 20;
inline constexpr std::uint16_t kVideoSegment = 0xA000;
inline constexpr std::size_t kScreenBytes = 64000;
inline constexpr std::size_t kDacBytes = 768;
inline constexpr std::uint8_t kGraphicsMode = 0x13;
inline constexpr std::uint8_t kTextMode = 0x03;
inline constexpr std::size_t kBiosKeyboardCapacity = 15;

// Ports the programs use.
inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;
inline constexpr std::uint16_t kInputStatusPort = 0x3DA;
inline constexpr std::uint16_t kKeyboardDataPort = 0x60;
inline constexpr std::uint16_t kTimerChannel0Port = 0x40;
inline constexpr std::uint16_t kTimerModePort = 0x43;

inline constexpr std::uint8_t kRetraceBit = 0x08;
inline constexpr std::uint32_t kTimerInputHz = 1'193'182;

// A program ends from deep inside (the break key): unwinds to whoever
// called the program's run(), carrying its exit code.
struct ProgramExit {
  int code;
};

// The handler in vector 1Ch: a plain function and its context, read and
// replaced as one unit. A null function is the BIOS's own empty handler.
struct TickHandler {
  void (*function)(void* context) = nullptr;
  void* context = nullptr;
  friend bool operator==(const TickHandler&, const TickHandler&) = default;
};

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Power-on state: memory zeroed, default allocator arena, text mode, DAC
  // black, empty keyboard, timer at its BIOS rate, no stop request, the
  // headless backend, console on standard output.
  void reset();

  // --- Backend and console --------------------------------------------------
  void set_backend(std::unique_ptr<Backend> backend);
  Backend& backend() { return *backend_; }
  // Where programs write their lines (standard output unless redirected).
  std::ostream& console() { return *console_; }
  void set_console(std::ostream* out);

  // --- Memory ---------------------------------------------------------------
  // Pointer to linear address addr, checked to leave room for len bytes.
  std::uint8_t* linear(std::uint32_t addr, std::size_t len = 1);
  std::uint8_t* segment_pointer(std::uint16_t segment, std::size_t len = 1) {
    return linear(std::uint32_t{segment} << 4, len);
  }
  std::uint8_t* video_memory() { return segment_pointer(kVideoSegment, kScreenBytes); }
  DosMemory& dos_memory() { return dos_memory_; }

  // --- DOS services -----------------------------------------------------------
  DosMemory::Allocation dos_allocate(std::uint16_t paragraphs);  // 48h
  bool dos_free(std::uint16_t segment);                         // 49h
  // 5802h/5803h: this machine has no upper memory, so both fail (carry set).
  bool dos_get_upper_memory_link(std::uint8_t& state);
  bool dos_set_upper_memory_link(std::uint8_t state);
  // 0Bh: FFh when a character is ready. A pending break ends the program
  // with exit code 255, as DOS's break check does.
  std::uint8_t dos_input_status();

  // The run time's pending I/O result: stays set until read; reading clears it.
  int take_io_result();
  void set_io_result(int code);
  // How many block reads programs have asked of their open files so far.
  std::int64_t file_reads() const { return file_reads_; }
  void count_file_read() { ++file_reads_; }

  // --- VGA ------------------------------------------------------------------
  void bios_set_video_mode(std::uint8_t mode);
  std::uint8_t video_mode() const { return mode_; }
  const std::uint8_t* dac() const { return dac_.data(); }

  void port_out(std::uint16_t port, std::uint8_t value);
  std::uint8_t port_in(std::uint16_t port);

  // How many retrace waits the program has begun so far.
  std::int64_t retrace_waits() const { return retrace_waits_; }

  // --- Keyboard -------------------------------------------------------------
  bool bios_key_available();   // INT 16h, AH = 1
  Keystroke bios_read_key();   // INT 16h, AH = 0; waits for a key
  void empty_keyboard_buffer();
  std::size_t keyboard_buffer_size() const { return keyboard_buffer_.size(); }
  bool break_pressed() const { return break_pressed_; }
  // A key event, as from the keyboard controller.
  void deliver(const InputEvent& event);

  bool stop_requested() const { return stop_requested_; }
  int stop_exit_code() const { return stop_exit_code_; }
  void request_stop(int exit_code = 0);

  // --- Timer ----------------------------------------------------------------
  // Channel 0's divisor: 1..65536 (a written 0 means 65536).
  // Read atomically: a real-time ticker thread follows it.
  std::uint32_t timer_divisor() const { return timer_divisor_.load(); }
  TickHandler tick_vector();
  void set_tick_vector(TickHandler handler);
  // Holds timer ticks off while alive, as CLI..STI does.
  std::unique_lock<std::recursive_mutex> hold_ticks() {
    return std::unique_lock<std::recursive_mutex>(tick_mutex_);
  }
  // One timer tick: runs the handler in vector 1Ch with ticks held off.
  void timer_tick();
  // Ticks of channel 0 run from the moment its divisor was last written;
  // tick j falls at that time + j * divisor / 1193182 s. Delivers, in order,
  // every tick due at or before t that has not been delivered yet (exactly,
  // in integers). Backends that keep a real-time tick of their own do not
  // need this; the machine calls it after every retrace sleep otherwise.
  void deliver_ticks_until(Dots t);

 private:
  void other_activity() { fresh_input_status_read_ = true; }
  std::uint8_t read_input_status();
  void pump_events();

  std::unique_ptr<std::uint8_t[]> memory_;
  DosMemory dos_memory_;
  std::unique_ptr<Backend> backend_;
  std::ostream* console_;
  int io_result_ = 0;
  std::int64_t file_reads_ = 0;

  std::uint8_t mode_ = kTextMode;
  std::array<std::uint8_t, kDacBytes> dac_{};
  std::uint8_t dac_index_ = 0;
  std::uint8_t dac_component_ = 0;

  // Retrace: a wait begins with the first input-status read after other work;
  // the program's work since the last wait is taken to have outlasted the
  // retrace in which that wait returned.
  bool fresh_input_status_read_ = true;
  bool in_retrace_ = false;
  int retrace_reads_ = 0;
  std::int64_t retrace_waits_ = 0;

  std::deque<Keystroke> keyboard_buffer_;
  std::uint8_t keyboard_port_ = 0;
  bool break_pressed_ = false;
  bool stop_requested_ = false;
  int stop_exit_code_ = 0;

  std::atomic<std::uint32_t> timer_divisor_{65536};
  std::uint8_t timer_mode_ = 0x36;
  int timer_byte_ = 0;
  std::uint8_t timer_low_ = 0;
  Dots timer_epoch_ = 0;
  std::int64_t ticks_delivered_ = 0;
  TickHandler tick_vector_{};
  std::recursive_mutex tick_mutex_;
};

// The one machine of this process.
Machine& machine();

}  // namespace pc
