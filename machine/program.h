#pragma once
// A program as the hosts see it: an entry that takes the machine and the
// command line's arguments and returns the exit code, and the way it leaves from deep
// inside (the break key, a window that cannot open): a thrown ProgramExit
// that unwinds to whoever called the entry, carrying the exit code.

#include <string>
#include <vector>

namespace pc {

class Machine;

// Runs the program on machine, which the host has attached.
using ProgramEntry = int (*)(Machine& machine, const std::vector<std::string>& args);

struct ProgramExit {
  int code;
};

}  // namespace pc
