#include "hosts/window/host_main.h"

#include <iostream>
#include <memory>
#include <new>

#include "hosts/host_run.h"
#include "hosts/window/window_backend.h"
#include "lib/standard_descriptors/standard_descriptors.h"
#include "lib/stop_signals/stop_signals.h"
#include "machine/machine.h"
#include "recording/ffmpeg_process.h"
#include "recording/window_recording.h"

namespace window {

int run_executable(const char* name, pc::ProgramEntry run, int argc, char** argv) try {
  standard_descriptors::open_missing_standard_descriptors();
  pc::Machine machine;
  // Screenshots and recordings go into the current folder.
  auto recorder = std::make_unique<recording::WindowRecording>(name, ".", std::cerr, recording::find_ffmpeg);
  // The window closes and the signals are given back before the process ends.
  const hosts::HostedRunEnd end =
      hosts::run_on_host(machine, std::make_unique<WindowBackend>(name, std::move(recorder)), pc::Ticks::real_time,
                  hosts::HostedProgram{name, run, {argv + 1, argv + argc}}, std::cerr);
  // Everything is put back by now: end as the signal asked. A parent tells an
  // interrupted run from an ordinary end only by the child's death by the
  // signal: a shell goes on after a child that merely exits with 130.
  if (int sig = stop_signals::StopSignals::caught()) stop_signals::StopSignals::end_by(sig);
  return end.exit_code;
} catch (const std::bad_alloc&) {
  // The window's frames and recordings are the host's memory, not the
  // program's DOS memory: running out of it is one line, not an abort.
  std::cerr << name << ": not enough memory\n";
  return 1;
}

}  // namespace window
