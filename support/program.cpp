#include "support/program.h"

#include <ostream>

#include "platform/machine.h"
#include "support/screen.h"

namespace support {

int run_program(const std::function<int()>& body) {
  reset_keyboard_reader();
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
