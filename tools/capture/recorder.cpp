/*
 * Copies frames out of the headless machine through two callbacks on the backend, and turns script
 * text into scheduled keys. Frame k is taken when wait k + 1 begins, or sooner if the program
 * leaves graphics mode, and finish picks up a last one still on screen. All these routes meet in
 * record, which drops repeats, so the sink sees frame numbers that only increase.
 */
#include "tools/capture/recorder.h"

#include <algorithm>
#include <cstring>

#include "platform/pc_keys.h"
#include "tools/whole_number/whole_number.h"

namespace capture {

namespace {
// Scripts name the keys a capture needs: esc, space, enter, the arrows,
// f1..f12, a..z and 0..9 (the key table has these and more).
bool scriptable(std::string_view name) {
  constexpr std::string_view kWords[] = {"esc", "space", "enter", "up", "down", "left", "right"};
  bool function_key = name.size() >= 2 && name[0] == 'f' && name[1] >= '1' && name[1] <= '9';
  bool word = std::find(std::begin(kWords), std::end(kWords), name) != std::end(kWords);
  return name.size() == 1 || function_key || word;
}
}  // namespace

Recorder::Recorder(pc::HeadlessBackend& backend, std::int64_t last_frame, Sink sink)
    : backend_(backend), last_frame_(last_frame), sink_(std::move(sink)) {
  // Wait 1 only starts the clock, as record refuses frame 0; the beginning of wait 5 hands over
  // frame 4.
  backend_.on_wait_begins = [this](std::int64_t n) {
    if (n == 1) first_ = last_ = std::chrono::steady_clock::now();
    record(n - 1);
  };
  backend_.on_mode_change = [this](std::uint8_t mode) {
    // Called before the mode set takes effect: the last frame is still there.
    if (mode != pc::kGraphicsMode && pc::machine().video_mode() == pc::kGraphicsMode)
      record(pc::machine().retrace_waits());
  };
  backend_.schedule_after_wait(last_frame_, pc::InputEvent::stop_request(0));
}

// Both callbacks hold this, so they must be gone before the recorder is, and the backend has to
// outlive it.
Recorder::~Recorder() {
  backend_.on_wait_begins = nullptr;
  backend_.on_mode_change = nullptr;
}

void Recorder::finish() {
  if (pc::machine().video_mode() == pc::kGraphicsMode) record(pc::machine().retrace_waits());
}

void Recorder::record(std::int64_t k) {
  // A mode change or finish can offer a frame that was already taken; recorded_ lets each number
  // through once.
  if (k < 1 || k > last_frame_ || k <= recorded_) return;
  recorded_ = k;
  // Set before the sink is checked, so the timing is kept even when nobody receives the frames.
  last_ = std::chrono::steady_clock::now();
  if (!sink_) return;
  auto& m = pc::machine();
  frame_.number = k;
  frame_.shown_at = backend_.now();  // time moves only inside retrace waits
  std::memcpy(frame_.vram.data(), m.video_memory(), frame_.vram.size());
  std::memcpy(frame_.dac.data(), m.dac(), frame_.dac.size());
  sink_(frame_);
}

std::optional<std::int64_t> parse_frame_number(std::string_view text) {
  return whole_number::parse_in_range<std::int64_t>(text, 1, kLastFrame);
}

std::optional<ScriptedKey> parse_key(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  auto frame_number = parse_frame_number(std::string_view(text).substr(0, colon));
  if (!frame_number) return std::nullopt;
  std::int64_t frame = *frame_number;

  std::string name = text.substr(colon + 1);
  if (name == "ctrl-c" || name == "ctrl-break")
    return ScriptedKey{frame, pc::break_event(name == "ctrl-break")};
  if (!scriptable(name)) return std::nullopt;
  const pc::PcKey* key = pc::find_pc_key(name);
  if (!key) return std::nullopt;
  return ScriptedKey{frame, pc::press_event(*key)};
}

void schedule_key(pc::HeadlessBackend& backend, const ScriptedKey& key) {
  backend.schedule_after_wait(key.frame, key.press);
  // For "30:esc" the press comes after wait 30 and the release as wait 31 begins, so the key is
  // down for the program's work between them.
  backend.schedule_at_wait_begin(key.frame + 1, pc::InputEvent::up(key.press.make_code));
}

}  // namespace capture
