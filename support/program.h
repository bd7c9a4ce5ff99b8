#pragma once
// Running one program on the machine: its keyboard reader starts fresh, an
// end from deep inside (the break key) becomes its exit code, and its lines
// reach the console before it returns.

#include <functional>

namespace support {

// A program that ends with its failure line exits with this code, so a
// script can tell a failed run; the usage line and a normal end give 0, the
// break key 255.
inline constexpr int kFailureExitCode = 1;

int run_program(const std::function<int()>& body);

}  // namespace support
