#pragma once
// gyrate4's hold on the machine's timer: while a TickInstall is alive,
// tick_handler sits in vector 1Ch with the program's State as its context,
// and channel 0 ticks at divisor 16571 (about 72 a second). Its end, however
// the program leaves (normal end, break key, stop request, exception), puts
// the old handler back and sets the divisor to 65535.

#include "machine/machine.h"

namespace gyrate4 {

struct State;

class TickInstall {
 public:
  // On the machine of s's run.
  explicit TickInstall(State& s);
  ~TickInstall();
  TickInstall(const TickInstall&) = delete;
  TickInstall& operator=(const TickInstall&) = delete;

 private:
  pc::ProgramFace& machine_;
  State& state_;
};

}  // namespace gyrate4
