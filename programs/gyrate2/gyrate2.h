#pragma once
// gyrate2: the turning, drifting tiling of gyrate1 in 16.16 fixed point.
// The trigonometry goes into tables once; each frame needs only integer
// arithmetic, and each pixel two additions, the wrap tests, one read and
// one write.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "support/memblock.h"
#include "support/program.h"
#include "support/run.h"
#include "support/types.h"

namespace gyrate2 {

// 16.16 fixed point: the upper 16 bits are whole picture pixels.
inline constexpr std::int32_t kOne = 65536;
inline constexpr std::int32_t kLastColumn = 319 * kOne;  // 013F0000h
inline constexpr std::int32_t kColumns = 320 * kOne;     // 01400000h
inline constexpr std::int32_t kLastRow = 199 * kOne;     // 00C70000h
inline constexpr std::int32_t kRows = 200 * kOne;        // 00C80000h

struct State {
  support::Run& run;  // the machine and the support modules' variables of this run
  support::Palette palette{};
  support::BlockAddress picture{};  // the Picture load_pcx handed over, or nil
  support::Segment screen_buffer = 0;  // 64016 bytes; the frame is drawn into its first 64000

  std::array<std::int32_t, 256> sin_table{};  // sine x 256 over a full turn in 255 steps
  std::array<std::int32_t, 256> cos_table{};
  std::array<std::uint16_t, 200> row_offset{};  // y x 320: where picture row y starts

  std::uint8_t angle = 0;  // table index; wraps modulo 256
  std::int32_t origin_x = 0, origin_y = 0;  // picture pixel shown at screen (0, 0)
  std::int32_t top_length = 0, side_length = 0;  // picture pixels along the top row / left column
  std::int32_t top_right_x = 0, top_right_y = 0;  // picture pixel at the screen's top-right corner
  std::int32_t bottom_left_x = 0, bottom_left_y = 0;  // ... at its bottom-left corner
  // 16.16 steps: from one pixel of a row to the next, and from one row start
  // to the next. The pixel steps are read from here on every pixel.
  std::int32_t du_pixel = 0, dv_pixel = 0;
  std::int32_t du_row = 0, dv_row = 0;
  std::int32_t row_u = 0, row_v = 0;  // 16.16 picture position of the current row's first pixel
  std::uint16_t write_position = 0;   // next byte of screen_buffer to write
};

// Usage check, then the picture from the first argument. False when the
// usage line was written and the program should end.
bool load_picture_argument(State& s, const std::vector<std::string>& args);
void build_tables(State& s);
// Angle and origin of the next frame: turn by two steps, drift by (10, -6),
// the origin kept on the 320x200 tiling.
void advance_motion(State& s);
void frame_geometry(State& s);
void draw_frame(State& s);
void draw_row(State& s);
void animate(State& s);

// Keep a 16.16 column in [0, 320) and a row in [0, 200), for steps shorter
// than the period. A value between 319 and 320 is taken down by the first
// test and put back by the second.
inline void wrap_horizontal(std::int32_t& value) {
  if (value > kLastColumn) value -= kColumns;
  if (value < 0) value += kColumns;
}
inline void wrap_vertical(std::int32_t& value) {
  if (value > kLastRow) value -= kRows;
  if (value < 0) value += kRows;
}

int run(pc::Machine& machine, const std::vector<std::string>& args);
// The same, showing watch the run's State before the program starts (a
// test keeps it for its observers, which run inside the run).
int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch);

}  // namespace gyrate2
