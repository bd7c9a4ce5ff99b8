#pragma once
// gyrate3: a PCX picture tiled over the screen, turning and zooming in two
// phases separated by a key. The four 16.16 steps of a frame are fixed before
// the frame and handed to the drawing loop as values it keeps in registers.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "support/memblock.h"
#include "support/program.h"
#include "support/run.h"
#include "support/types.h"

namespace gyrate3 {

using support::Real;

struct State {
  support::Run& run;  // the machine and the support modules' variables of this run
  support::Palette palette{};
  support::BlockAddress picture{};   // the Picture, or nil
  support::Segment screen_buffer = 0;
  std::array<std::int32_t, 256> sin_table{};
  std::array<std::int32_t, 256> cos_table{};
  std::uint8_t angle = 0;
  std::int32_t origin_x = 0, origin_y = 0;
  std::int32_t top_length = 0, side_length = 0;
  std::int32_t top_right_x = 0, top_right_y = 0;
  std::int32_t bottom_left_x = 0, bottom_left_y = 0;
};

// The four 16.16 steps of one frame: per pixel along a row, per row down
// the left column.
struct Steps {
  std::int32_t du_pixel, dv_pixel, du_row, dv_row;
  friend bool operator==(const Steps&, const Steps&) = default;
};

// Usage check, then picture := load_pcx(first argument). False after the
// usage line.
bool load_picture_argument(State& s, const std::vector<std::string>& args);
void build_tables(State& s);
void animate(State& s);
// Corners of the current frame (angle, origin and lengths from the state),
// and the steps the drawing loop will use.
Steps frame_geometry(State& s);
void draw_frame(State& s);

int run(pc::Machine& machine, const std::vector<std::string>& args);
// The same, showing watch the run's State before the program starts (a
// test keeps it for its observers, which run inside the run).
int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch);

}  // namespace gyrate3
