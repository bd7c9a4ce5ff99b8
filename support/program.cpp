#include "support/program.h"

#include <ostream>

#include "platform/machine.h"
#include "support/module_state.h"

namespace support {

int run_program(const std::function<int()>& body) {
  restore_initial_module_state();
  int code;
  try {
    code = body();
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  pc::machine().console().flush();
  return code;
}

}  // namespace support
