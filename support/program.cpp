/*
 * Runs a program's body inside a RunScope and turns a ProgramExit thrown there into the returned
 * code.
 */
#include "support/program.h"

#include <ostream>

#include "support/run_context.h"

namespace support {

int run_program(pc::Machine& machine, const std::function<int()>& body) {
  return run_program(machine, ProgramState{}, body);
}

int run_program(pc::Machine& machine, ProgramState program, const std::function<int()>& body) {
  const RunScope run(machine, program);
  int code;
  try {
    code = body();
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  // Any other exception leaves the function before this flush.
  machine.console().flush();
  return code;
}

}  // namespace support
