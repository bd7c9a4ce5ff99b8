#pragma once
// gyrate1: a PCX picture tiled over the screen, turning about the point at
// the screen's top-left corner while the tiling drifts, at a scale of one
// half. Every coordinate is a Real: the plainest form of the geometry, and
// the slowest.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "support/memblock.h"
#include "support/program.h"
#include "support/run.h"
#include "support/types.h"

namespace gyrate1 {

using support::Real;

struct State {
  support::Run& run;  // the machine and the support modules' variables of this run
  support::Palette palette{};
  support::BlockAddress picture{};  // the Picture load_pcx handed over, or nil
  support::Segment screen_buffer = 0;  // 64016 bytes; the frame is drawn into its first 64000

  std::array<std::int32_t, 256> sin_table{};  // sine x 256 over a full turn in 255 steps
  std::array<std::int32_t, 256> cos_table{};

  std::uint8_t angle = 0;  // table index; wraps modulo 256
  std::int32_t origin_x = 0, origin_y = 0;  // picture pixel shown at screen (0, 0)
  std::int32_t top_length = 0, side_length = 0;  // picture pixels along the top row / left column
  std::int32_t top_right_x = 0, top_right_y = 0;  // picture pixel at the far end of the top row
  std::int32_t bottom_left_x = 0, bottom_left_y = 0;  // ... of the left column
  Real du_pixel = 0, dv_pixel = 0;  // picture step from one screen pixel to the next
  Real du_row = 0, dv_row = 0;      // picture step from one row start to the next
  std::uint16_t write_position = 0;  // next byte of screen_buffer to write

  // draw_frame's picture coordinates of the current row's start.
  Real row_u = 0, row_v = 0;
};

// Usage check, then the picture from the first argument. False when the
// usage line was written and the program should end.
bool load_picture_argument(State& s, const std::vector<std::string>& args);
void build_tables(State& s);
// Angle and origin of the next frame: turn by two steps, drift by (10, -6),
// the origin kept on the 320x200 tiling.
void advance_motion(State& s);
void frame_geometry(State& s);
// A coordinate past the far edge restarts at 0; one below 0 at the top edge.
inline void edge_wrap(Real& t, Real top) {
  if (t > top) t = 0.0;
  if (t < 0.0) t = top;
}
void draw_frame(State& s, std::int32_t x0, std::int32_t y0);
void draw_row(State& s, std::int32_t x, std::int32_t y);
void animate(State& s);

int run(pc::Machine& machine, const std::vector<std::string>& args);
// The same, showing watch the run's State before the program starts (a
// test keeps it for its observers, which run inside the run).
int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch);

}  // namespace gyrate1
