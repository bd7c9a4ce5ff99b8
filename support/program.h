#pragma once
// Running one program on a machine: a new run (support/run.h), the support
// modules at their initial state, handed to the program, or the program's
// State made new for it holding that run; an end from deep inside (the
// break key) becomes its exit code, and its lines reach the console before
// it returns.

#include <functional>
#include <memory>

#include "machine/machine.h"
#include "support/run.h"

namespace support {

// A program that ends with its failure line exits with this code, so a
// script can tell a failed run; the usage line and a normal end give 0, the
// break key 255.
inline constexpr int kFailureExitCode = 1;

// body's exit code, or the code of the pc::ProgramExit that ended it; the
// machine's console flushed after.
int exit_code_of(pc::Machine& machine, const std::function<int()>& body);

// A program without a State of its own, handed the run.
inline int run_program(pc::Machine& machine, const std::function<int(Run&)>& body) {
  Run run{machine};
  return exit_code_of(machine, [&] { return body(run); });
}

// Who is shown the State a run makes, before the program starts: a test
// keeps it for its observers, which run inside the run.
template <typename State>
using StateWatch = std::function<void(State&)>;

// The same with the program's State, constructed anew for the run as
// State{run} (an aggregate whose first member is the run; every other field
// starts at its initializer, none left over from an earlier run) and handed
// to body; it lives until the run is over, past everything body installed
// (a timer handler).
template <typename State>
int run_program(pc::Machine& machine, const std::function<int(State&)>& body,
                const StateWatch<State>& watch = {}) {
  Run run{machine};
  const std::unique_ptr<State> state(new State{run});
  if (watch) watch(*state);
  return exit_code_of(machine, [&] { return body(*state); });
}

}  // namespace support
