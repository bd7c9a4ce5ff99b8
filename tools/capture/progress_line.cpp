/*
 * Keeps a one-line progress report on a stream, redrawn in place with carriage returns. The first
 * frames_done() call starts the clock and draws at once; later ones draw only when kEvery has
 * passed since the last drawing. clear() blanks the line and resets the state, so a later call
 * starts timing afresh.
 */
#include "tools/capture/progress_line.h"

#include <cstdio>
#include <ostream>

namespace capture {

ProgressLine::ProgressLine(std::ostream& out, std::string program, std::int64_t total, Clock clock)
    : out_(out), program_(std::move(program)), total_(total), clock_(std::move(clock)) {}

ProgressLine::~ProgressLine() { clear(); }

// 125 gives "2:05" and 3725 gives "1:02:05".
std::string minutes_and_seconds(std::int64_t seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

// total_ must not be zero, since the percentage divides by it.
void ProgressLine::frames_done(std::int64_t frames) {
  const auto now = clock_();
  if (!started_) {
    started_ = true;
    start_ = now;
  } else if (now - shown_at_ < kEvery) {
    return;
  }
  shown_at_ = now;
  std::string text = "capture: " + program_ + ": frame " + std::to_string(frames) + " of " +
                     std::to_string(total_) + " (" + std::to_string(frames * 100 / total_) + "%)";
  // The pace so far: the frames after the first over the time since it.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  if (seconds > 0 && frames > 1) {
    const double per_second = static_cast<double>(frames - 1) / seconds;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", per_second);
    // Adding 0.999 rounds part seconds up. Frame 31 of 300 after 10 seconds gives 3.0 frames/s,
    // and the remaining 269 take 89.67 seconds, shown as 1:30.
    const auto left = static_cast<std::int64_t>(static_cast<double>(total_ - frames) / per_second + 0.999);
    text += std::string(", ") + rate + " frames/s, " + minutes_and_seconds(left) + " left";
  }
  // Spaces over what is left of a longer line before.
  const std::size_t length = text.size();
  // length was taken before padding, so the spaces aren't counted as text to cover next time.
  if (length < shown_length_) text.append(shown_length_ - length, ' ');
  out_ << '\r' << text << std::flush;
  shown_length_ = length;
}

void ProgressLine::clear() {
  if (!started_) return;
  out_ << '\r' << std::string(shown_length_, ' ') << '\r' << std::flush;
  started_ = false;
  shown_length_ = 0;
}

}  // namespace capture
