#pragma once
// The run a thread is inside: the machine the program runs on, the
// program's State and the support modules' variables for this run. The
// support modules keep the free functions a PC program calls (load_pcx,
// read_key, wait_retrace...), with no machine among their arguments, as the
// hardware is never an argument on a PC; they find the machine through the
// run instead.
//
// The current run is a thread-local pointer, set by a RunScope for as long
// as it lives (run_program opens one around each program). Two machines can
// then run programs side by side on two threads, each thread seeing its own
// run, and one thread can run programs on several machines one after the
// other. A thread that runs outside any run (the real-time ticker's) sees
// none: the timer's handler gets its context through its interrupt vector.

#include <stdexcept>
#include <typeinfo>

#include "machine/machine.h"
#include "support/module_state.h"

namespace support {

// The program's State, typed, for whoever watches the run from inside it
// (a test's observer); the program itself is handed its State directly.
class ProgramState {
 public:
  ProgramState() = default;
  template <typename State>
  explicit ProgramState(State& state) : state_(&state), type_(&typeid(State)) {}

  template <typename State>
  State& as() const {
    if (!type_ || *type_ != typeid(State)) throw std::logic_error("the running program has another State");
    return *static_cast<State*>(state_);
  }

 private:
  void* state_ = nullptr;
  const std::type_info* type_ = nullptr;
};

struct RunContext {
  pc::ProgramFace& machine;  // what a program may call of the machine
  ProgramState program{};
  ModuleState modules{};
};

// The run this thread is inside. Calling a support module outside every run
// is a fault of the caller: std::logic_error.
RunContext& current_run();
// The machine the running program runs on: for the programs' own port,
// memory and console access beside the support modules.
inline pc::ProgramFace& running_machine() { return current_run().machine; }

// A run on machine, its module variables at their initial values, for this
// thread while alive; the run it interrupted (if any) is current again after.
class RunScope {
 public:
  explicit RunScope(pc::ProgramFace& machine, ProgramState program = {});
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  RunContext& context() { return context_; }

 private:
  RunContext context_;
  RunContext* outer_;
};

}  // namespace support
