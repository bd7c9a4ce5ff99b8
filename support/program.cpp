/*
 * Turns a body's return value or its ProgramExit into one exit code, then flushes the console.
 */
#include "support/program.h"

#include <ostream>

namespace support {

int exit_code_of(pc::Machine& machine, const std::function<int()>& body) {
  int code;
  try {
    code = body();
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  machine.console().flush();
  return code;
}

}  // namespace support
