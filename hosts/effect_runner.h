#pragma once
// How the mode13 launcher has an effect run, whatever shows it: the window
// on a desktop, or the headless machine in a test. Each run is on a machine
// powered on afresh; the screen may stay from one run to the next.

#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include "hosts/timed_run.h"
#include "machine/dos_files.h"
#include "machine/program.h"

namespace hosts {

struct EffectRun {
  std::string_view name;  // the program's, which the window's title shows
  pc::ProgramEntry entry;
  std::vector<std::string> args;
  RunSchedule schedule;
  // The files it reads, held by its machine in memory under their names:
  // nothing of the launcher's is written to the disk.
  std::vector<pc::HeldFile> files;
};

struct EffectEnd {
  int exit_code = 0;
  // Its own end (its keys) or the schedule's: the next effect may follow.
  // Otherwise the user ended it (the close button, a signal, the break
  // key) or it failed, and the launcher ends with exit_code.
  bool may_go_on = false;
};

class EffectRunner {
 public:
  virtual ~EffectRunner() = default;
  virtual EffectEnd run(const EffectRun& effect) = 0;
};

// The end of a run, as the launcher sees it: timed_out when its TimedRun
// ended it; exit_code and failed as run_on_host says.
EffectEnd effect_end(const pc::Machine& machine, bool timed_out, int exit_code, bool failed);

}  // namespace hosts
