#pragma once
// capture's progress on a terminal: one line, rewritten in place ("\r"),
// with the frames done of the total, frames a second and the time left,
// at most ten times a second; cleared before capture's own lines. Only
// for a terminal: on a pipe or a file it would be noise among the lines.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace capture {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The line for program's run of total frames, written to out.
  ProgressLine(std::ostream& out, std::string program, std::int64_t total,
               Clock clock = std::chrono::steady_clock::now);
  ~ProgressLine();  // clears it
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // frames of the total are done.
  void frames_done(std::int64_t frames);
  // Blanks the line and puts the cursor at its start, for the next line.
  void clear();

  static constexpr std::chrono::milliseconds kEvery{100};

 private:
  std::ostream& out_;
  std::string program_;
  std::int64_t total_;
  Clock clock_;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_, shown_at_;
  std::size_t shown_length_ = 0;  // of the text on the line now
};

// "1:05" for 65 seconds, "2:46:39" from an hour on.
std::string minutes_and_seconds(std::int64_t seconds);

}  // namespace capture
