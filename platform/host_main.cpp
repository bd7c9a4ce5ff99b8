#include "platform/host_main.h"

#include <iostream>

#include "platform/machine.h"

namespace pc {

int run_executable(const char* /*name*/, ProgramEntry run, int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = run(args);
  std::cout.flush();
  // A stop request (close button, signal) decides the process's exit code.
  if (machine().stop_requested() && machine().stop_exit_code() != 0) return machine().stop_exit_code();
  return code;
}

}  // namespace pc
