/*
 * Follows a machine's retrace waits and video mode changes to copy out finished frames, and parses
 * the texts that give a recording's length and its keys. Two of the Recorder's subscriptions, and
 * finish after the run, lead to record, which takes only rising frame numbers; the third requests
 * the stop. The parsers answer nullopt for text they refuse, and schedule_key puts a parsed key's
 * press and release into the script.
 */
#include "recording/frame_recorder.h"

#include <algorithm>
#include <cstring>

#include "lib/whole_number/whole_number.h"
#include "machine/pc_keys.h"

namespace recording {

namespace {
constexpr std::string_view kBreakKeys[] = {"ctrl-c", "ctrl-break"};
}  // namespace

Recorder::Recorder(pc::Machine& machine, std::int64_t last_frame, Sink sink)
    : machine_(machine),
      last_frame_(last_frame),
      sink_(std::move(sink)),
      wait_begins_(machine.on_retrace_wait_begins([this](std::int64_t n) {
        if (n == 1) first_ = last_ = std::chrono::steady_clock::now();
        // Wait n begins when frame n - 1 is complete; for n = 1 that is frame 0, which record
        // turns away.
        record(n - 1);
      })),
      wait_ended_(machine.on_retrace_wait_ended([this](std::int64_t n) {
        if (n == last_frame_) machine_.request_stop(0);
      })),
      mode_changes_(machine.on_video_mode_change([this](std::uint8_t mode) {
        // Before the mode set takes effect: the last frame is still there.
        if (mode != pc::kGraphicsMode && machine_.video_mode() == pc::kGraphicsMode)
          record(machine_.retrace_waits());
      })) {}

void Recorder::finish() {
  if (machine_.video_mode() == pc::kGraphicsMode) record(machine_.retrace_waits());
}

void Recorder::record(std::int64_t k) {
  // The program may wait again after the stop request, and finish may name a frame already taken;
  // neither gets through.
  if (k < 1 || k > last_frame_ || k <= recorded_) return;
  recorded_ = k;
  last_ = std::chrono::steady_clock::now();
  // Without a sink the count and the time still advance, but nothing is copied.
  if (!sink_) return;
  frame_.number = k;
  frame_.shown_at = machine_.backend().now();  // time moves only inside retrace waits
  std::memcpy(frame_.vram.data(), machine_.video_memory(), frame_.vram.size());
  std::memcpy(frame_.dac.data(), machine_.dac(), frame_.dac.size());
  sink_(frame_);
}

std::optional<std::int64_t> parse_frame_number(std::string_view text) {
  return whole_number::parse_in_range<std::int64_t>(text, 1, kLastFrame);
}

std::optional<std::int64_t> frames_of_seconds(std::string_view text) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  // Up to 99999.999999 s: the sums below stay far inside 64 bits.
  if (whole.size() > 5 || fraction.size() > 6 || whole.size() + fraction.size() == 0) return std::nullopt;
  // "2.5" becomes digits 25 and unit 10, which keeps the arithmetic in whole numbers.
  std::int64_t digits = 0, unit = 1;  // the seconds are digits / unit
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    digits = digits * 10 + (c - '0');
  }
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    digits = digits * 10 + (c - '0');
    unit *= 10;
  }
  if (digits == 0) return std::nullopt;
  // digits / unit seconds times 25175000 / 359200 refreshes a second, rounded.
  const std::int64_t per = unit * pc::kDotsPerRefresh;
  // Adding per / 2 rounds to the nearest: "2.5" gives 629375000 / 3592000, about 175.2, so 175
  // frames. ".001" rounds to 0 and is raised to 1.
  const std::int64_t frames = std::max<std::int64_t>((digits * pc::kDotClockHz + per / 2) / per, 1);
  if (frames > kLastFrame) return std::nullopt;
  return frames;
}

std::optional<ScriptedKey> parse_key(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  auto frame_number = parse_frame_number(std::string_view(text).substr(0, colon));
  if (!frame_number) return std::nullopt;
  std::int64_t frame = *frame_number;

  std::string name = text.substr(colon + 1);
  if (name == kBreakKeys[0] || name == kBreakKeys[1])
    return ScriptedKey{frame, pc::break_event(name == kBreakKeys[1])};
  const pc::PcKey* key = pc::find_pc_key(name);
  if (!key) return std::nullopt;
  return ScriptedKey{frame, pc::press_event(*key)};
}

void schedule_key(pc::InputScript& script, const ScriptedKey& key) {
  script.after_wait(key.frame, key.press);
  // A key for frame 3 goes down after wait 3 and up as wait 4 begins, so it is held during that
  // frame's key check.
  script.at_wait_begin(key.frame + 1, pc::InputEvent::up(key.press.make_code));
}

namespace {
std::vector<std::string_view> all_key_names() {
  std::vector<std::string_view> names;
  for (const pc::PcKey& key : pc::all_pc_keys()) names.push_back(key.name);
  names.insert(names.end(), std::begin(kBreakKeys), std::end(kBreakKeys));
  return names;
}
}  // namespace

std::string key_names() {
  std::string text;
  for (std::string_view name : all_key_names()) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

std::string wrapped_key_names() {
  constexpr std::size_t kWidth = 60;
  std::string text, line;
  for (std::string_view name : all_key_names()) {
    // The 1 is the joining space: a line of 55 characters takes a name of 4, but a name of 5
    // starts a new line.
    if (!line.empty() && line.size() + name.size() + 1 > kWidth) {
      text += line;
      text += '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += name;
  }
  return text + line;
}

}  // namespace recording
