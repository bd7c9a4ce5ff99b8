#include "platform/headless_backend.h"

namespace pc {

namespace {
void move_events(std::map<std::int64_t, std::vector<InputEvent>>& from, std::int64_t n,
                 std::deque<InputEvent>& to) {
  auto it = from.find(n);
  if (it == from.end()) return;
  to.insert(to.end(), it->second.begin(), it->second.end());
  from.erase(it);
}
}  // namespace

void HeadlessBackend::schedule_after_wait(std::int64_t n, const InputEvent& event) {
  after_wait_[n].push_back(event);
}

void HeadlessBackend::schedule_at_wait_begin(std::int64_t n, const InputEvent& event) {
  at_wait_begin_[n].push_back(event);
}

void HeadlessBackend::video_mode_changed(std::uint8_t mode) {
  if (on_mode_change) on_mode_change(mode);
}

void HeadlessBackend::sleep_until(Dots t) {
  if (t > now_) now_ = t;
}

std::optional<InputEvent> HeadlessBackend::poll_event() {
  if (pending_.empty()) return std::nullopt;
  InputEvent e = pending_.front();
  pending_.pop_front();
  return e;
}

std::optional<InputEvent> HeadlessBackend::wait_event() {
  // Nothing happens on a headless machine between retrace waits, so a key
  // that is not already queued could only come from a later wait's script:
  // take the earliest scheduled event instead of waiting forever.
  if (pending_.empty()) {
    auto* earliest = &after_wait_;
    if (after_wait_.empty() ||
        (!at_wait_begin_.empty() && at_wait_begin_.begin()->first <= after_wait_.begin()->first))
      earliest = &at_wait_begin_;
    if (!earliest->empty()) move_events(*earliest, earliest->begin()->first, pending_);
  }
  return poll_event();
}

void HeadlessBackend::retrace_wait_begins(std::int64_t n) {
  if (on_wait_begins) on_wait_begins(n);
  move_events(at_wait_begin_, n, pending_);
}

void HeadlessBackend::retrace_wait_ended(std::int64_t n) { move_events(after_wait_, n, pending_); }

}  // namespace pc
