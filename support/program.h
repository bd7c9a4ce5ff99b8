#pragma once
// Running one program on the machine: its keyboard reader starts fresh, an
// end from deep inside (the break key) becomes its exit code, and its lines
// reach the console before it returns.

#include <functional>

namespace support {

int run_program(const std::function<int()>& body);

}  // namespace support
