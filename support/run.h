#pragma once
// A program's run: the machine it runs on and the support modules'
// variables, at their initial values when the run begins. run_program
// (support/program.h) makes one for each run and hands it to the program,
// which passes it to every support call (load_pcx(run, ...), read_key(run),
// wait_retrace(run)...): a call says in its signature what it uses, and two
// runs on two machines, on one thread or on two, never meet.

#include "machine/machine.h"
#include "support/module_state.h"

namespace support {

struct Run {
  pc::ProgramFace& machine;  // what a program may call of the machine
  ModuleState modules{};
};

}  // namespace support
