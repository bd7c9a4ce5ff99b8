#pragma once
// Running a program on a host, the one way every host does it: the window's
// executables, capture and the web page.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace hosts {

struct HostedProgram {
  std::string_view name;
  pc::ProgramEntry entry;
  std::vector<std::string> args;
};

struct HostedRunEnd {
  int exit_code = 0;
  bool failed = false;  // the program threw; its failure line has been written
};

// Attaches backend with its ticks, runs the program on machine as its
// executable would, and flushes the machine's console. The exit code is a
// stop request's when that is not 0 (a closed window's request is 0, a
// caught signal's 128 + the signal), else the program's. A program that
// throws writes "<prefix>NAME failed: WHY" to failures and exits 1, but
// std::bad_alloc (the host's memory, not the program's) goes on up. Then
// `ended` runs with the backend still attached (a recorder takes the last
// frame, the clock is read), and the machine goes back to the headless
// backend, which ends the window, the ticker and the signal watch.
HostedRunEnd run_on_host(pc::Machine& machine, std::unique_ptr<pc::Backend> backend, pc::Ticks ticks,
                         const HostedProgram& program, std::ostream& failures,
                         std::string_view failure_prefix = {},
                         const std::function<void()>& ended = {});

}  // namespace hosts
