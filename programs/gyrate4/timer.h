#pragma once
// gyrate4's hold on the machine's timer: while a TickInstall is alive,
// tick_handler sits in vector 1Ch and channel 0 ticks at divisor 16571
// (about 72 a second). Its end, however the program leaves (normal end,
// break key, stop request, exception), puts the old handler back and sets
// the divisor to 65535.

namespace gyrate4 {

class TickInstall {
 public:
  TickInstall();
  ~TickInstall();
  TickInstall(const TickInstall&) = delete;
  TickInstall& operator=(const TickInstall&) = delete;
};

}  // namespace gyrate4
