#include "platform/host_main.h"

#include <iostream>
#include <memory>
#include <new>

#include "platform/headless_backend.h"
#include "platform/machine.h"
#include "platform/standard_descriptors.h"
#include "platform/stop_signals.h"
#include "platform/window_backend.h"
#include "tools/capture/ffmpeg_process.h"
#include "tools/capture/window_recording.h"

namespace pc {

int run_executable(const char* name, ProgramEntry run, int argc, char** argv) try {
  open_missing_standard_descriptors();
  std::vector<std::string> args(argv + 1, argv + argc);
  // Screenshots and recordings go into the current folder.
  auto recorder = std::make_unique<capture::WindowRecording>(name, ".", std::cerr, capture::find_ffmpeg);
  machine().attach(std::make_unique<WindowBackend>(name, std::move(recorder)), Ticks::real_time);
  int code = run(args);  // an end from deep inside is already an exit code here
  std::cout.flush();
  // A stop request (close button, signal) decides the process's exit code.
  int stop_code = machine().stop_requested() ? machine().stop_exit_code() : 0;
  // Closes the window and gives the signals back before the process ends.
  machine().attach(std::make_unique<HeadlessBackend>());
  // Everything is put back by now: end as the signal asked. A parent tells an
  // interrupted run from an ordinary end only by the child's death by the
  // signal: a shell goes on after a child that merely exits with 130.
  if (int sig = StopSignals::caught()) StopSignals::end_by(sig);
  return stop_code != 0 ? stop_code : code;
} catch (const std::bad_alloc&) {
  // The window's frames and recordings are the host's memory, not the
  // program's DOS memory: running out of it is one line, not an abort.
  std::cerr << name << ": not enough memory\n";
  return 1;
}

}  // namespace pc
