#pragma once
// Running one program on a machine: the run's context (support/run_context.h)
// opens with the support modules at their initial state, the program's
// State is made new for it, an end from deep inside (the break key) becomes
// its exit code, and its lines reach the console before it returns.

#include <functional>
#include <memory>

#include "machine/machine.h"
#include "support/run_context.h"

namespace support {

// A program that ends with its failure line exits with this code, so a
// script can tell a failed run; the usage line and a normal end give 0, the
// break key 255.
inline constexpr int kFailureExitCode = 1;

int run_program(pc::Machine& machine, const std::function<int()>& body);

// The same, with the run's context naming the program's State.
int run_program(pc::Machine& machine, ProgramState program, const std::function<int()>& body);

// The same with the program's State, constructed anew for the run (no field
// can be left over from an earlier one) and handed to body; it lives until
// the run is over, past everything body installed (a timer handler).
template <typename State>
int run_program(pc::Machine& machine, const std::function<int(State&)>& body) {
  const auto state = std::make_unique<State>();
  return run_program(machine, ProgramState(*state), [&] { return body(*state); });
}

}  // namespace support
