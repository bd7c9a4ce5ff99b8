#pragma once
// Running one program on the machine: the support modules start from their
// initial state, an end from deep inside (the break key) becomes its exit
// code, and its lines reach the console before it returns.

#include <functional>
#include <memory>

namespace support {

// A program that ends with its failure line exits with this code, so a
// script can tell a failed run; the usage line and a normal end give 0, the
// break key 255.
inline constexpr int kFailureExitCode = 1;

int run_program(const std::function<int()>& body);

// A program's state back to its initial values, constructed anew: no field
// can be forgotten, and members that cannot be assigned (an atomic) are
// included. Only while nothing else (a timer tick) can touch it.
template <typename State>
State& start_fresh(State& state) {
  std::destroy_at(&state);
  return *std::construct_at(&state);
}

}  // namespace support
