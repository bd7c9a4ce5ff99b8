#pragma once
// ffmpeg as a child process: found on PATH and started from an argument
// vector (never through a shell), raw frames sent to its standard input,
// its output written to a descriptor it is handed as its descriptor 3, its
// messages kept for the error line. It runs in a process group of its own,
// so a Ctrl-C in the terminal reaches only us, and we end the video cleanly;
// it is killed should we die first, so it never outlives us.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace recording {

// The full path of the ffmpeg that PATH finds, or "" when there is none.
std::string find_ffmpeg();

// What a tool says when a video needs ffmpeg and there is none.
// The name of the output that ffmpeg is given: its descriptor 3, through
// /proc, so that it can rewind a file to put an index in front.
inline constexpr const char* kFfmpegOutput = "/proc/self/fd/3";

inline constexpr const char* kNoFfmpeg =
    "ffmpeg is not installed (the Debian package ffmpeg brings it)";

// What a stop signal (see lib/stop_signals) does to a wait for ffmpeg:
// nothing (the video is to be finished); it ends the wait, however stalled
// ffmpeg is (the video is to be dropped); or the video is to be finished,
// but an ffmpeg that takes nothing for kStalledAfterStop after the signal
// is given up on, so that the first signal always ends the program.
enum class OnStopSignal { carry_on, give_up, finish_unless_stalled };
inline constexpr int kStalledAfterStopMs = 5000;

class FfmpegProcess {
 public:
  // Starts program with args (args[0] is its name); output_fd becomes its
  // descriptor 3. Throws std::runtime_error when it cannot be started.
  FfmpegProcess(const std::string& program, const std::vector<std::string>& args, int output_fd,
                OnStopSignal on_stop = OnStopSignal::carry_on);
  // Kills it if it is still running.
  ~FfmpegProcess();
  FfmpegProcess(const FfmpegProcess&) = delete;
  FfmpegProcess& operator=(const FfmpegProcess&) = delete;

  enum class Sent { all, stopped_reading, interrupted };
  // Sends bytes to its standard input: all of them, or not once it has
  // stopped reading, or not since a stop signal ended the wait (give_up).
  Sent send(std::span<const std::uint8_t> bytes);
  // Ends its input and waits for it to end: "" when it exited with 0 and
  // said nothing, otherwise the first line it said, or how it ended. With
  // give_up, a stop signal kills it and says so.
  std::string finish();

 private:
  std::string messages() const;
  // Waits until fd is ready for events; false when a stop signal ends the
  // wait (see OnStopSignal).
  bool wait_ready(int fd, short events);
  // Waits until its input takes more bytes; false on a stop signal (give_up).
  bool wait_for_room();
  // Waits for it to end; false on a stop signal (give_up).
  bool wait_for_end(int& status);
  void kill_and_reap();

  OnStopSignal on_stop_;
  pid_t pid_ = -1;
  int input_ = -1;
  int messages_ = -1;
};

}  // namespace recording
