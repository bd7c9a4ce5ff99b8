#pragma once
// The executables' entry: picks the backend for a person at a desktop, runs
// the program, and turns its end into the process's exit code.

#include "machine/program.h"

namespace window {

// args handed to the program are argv[1..]; name titles the window.
int run_executable(const char* name, pc::ProgramEntry run, int argc, char** argv);

}  // namespace window
