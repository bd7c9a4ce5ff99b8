#pragma once
// Recording a program on the headless machine, frame by frame.
//
// Frame k is the program's k-th pass through its frame loop (across phases),
// ending with its key check; it holds retrace wait #k. Its image is video
// memory and the DAC as they stand when retrace wait #(k+1) begins, or, for
// the last frame, when the program leaves graphics mode (or ends). From
// frame N's key check on the stop request holds, so the program leaves
// through its own normal end, and the recording keeps frames 1..N.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "machine/clock.h"
#include "machine/input_event.h"
#include "machine/input_script.h"
#include "machine/machine.h"

namespace recording {

struct Frame {
  std::int64_t number = 0;  // from 1
  pc::Dots shown_at = 0;    // when its retrace wait returned
  std::array<std::uint8_t, pc::kScreenBytes> vram{};
  std::array<std::uint8_t, pc::kDacBytes> dac{};  // 6-bit values
};

class Recorder {
 public:
  using Sink = std::function<void(const Frame&)>;

  // Watches the machine while alive: frames 1..last_frame go to sink (which
  // may be empty), and the stop is requested for frame last_frame's key check.
  Recorder(pc::Machine& machine, std::int64_t last_frame, Sink sink);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // After the program has returned: a program that ended still in graphics
  // mode (the break key) leaves its last frame on screen; record it.
  void finish();

  std::int64_t frames_recorded() const { return recorded_; }
  // Real time from the start of retrace wait #1 to the recording of the
  // last frame so far: the frame loop's own time, for --bench.
  std::chrono::steady_clock::duration real_time() const { return last_ - first_; }

 private:
  void record(std::int64_t k);

  pc::Machine& machine_;
  std::int64_t last_frame_;
  Sink sink_;
  std::int64_t recorded_ = 0;
  Frame frame_;
  std::chrono::steady_clock::time_point first_{}, last_{};
  pc::Subscription wait_begins_, wait_ended_, mode_changes_;
};

// A key of the script: pressed just before frame N's key check (make code
// into port 60h, keystroke into the BIOS buffer), released at the next
// retrace wait.
struct ScriptedKey {
  std::int64_t frame = 0;
  pc::InputEvent press;
};

// Frames are numbered 1..kLastFrame: frame files keep their five digits
// (NNNNN) and sort in order, and 99999 frames are 23 minutes at 70.086 Hz.
inline constexpr std::int64_t kLastFrame = 99999;

// A frame number 1..kLastFrame in plain decimal; nullopt otherwise.
std::optional<std::int64_t> parse_frame_number(std::string_view text);

// A recording's length in seconds, plain decimal ("12", "2.5", ".5", at
// most six digits after the point), more than 0, as frames: one a refresh,
// round(S * 25175000 / 359200), at least 1 and at most kLastFrame (what
// takes S up to 1426.8); nullopt otherwise.
std::optional<std::int64_t> frames_of_seconds(std::string_view text);
inline constexpr const char* kLongestSeconds = "1426.8";

// "N:NAME" with N a frame number and NAME a key of the PC key table (esc,
// space, a, f1, up, ...) or ctrl-c or ctrl-break. nullopt when it is not.
std::optional<ScriptedKey> parse_key(const std::string& text);
void schedule_key(pc::InputScript& script, const ScriptedKey& key);

// The names parse_key accepts, from the key table: one line, and the same
// wrapped for --help.
std::string key_names();
std::string wrapped_key_names();

}  // namespace recording
