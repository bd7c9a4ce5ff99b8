#pragma once
// A program of the tests' own that exercises the window as plasma does:
// mode 13h, a fixed pattern in video memory, a new stretch of colours 1..255
// each frame after wait_in_retrace, until console_input_ready.

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace window_probe {

// Colour index of screen pixel (x, y); columns 0..7 stay colour 0.
std::uint8_t pattern(int x, int y);
// The colour sequence: entry k's red, green and blue (6-bit) at 3k.
const std::vector<std::uint8_t>& colour_sequence();
// Frames cycle through this many stretches of the sequence.
inline constexpr int kFrames = 256;

int run(pc::Machine& machine, const std::vector<std::string>& args);

}  // namespace window_probe
