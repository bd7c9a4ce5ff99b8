#pragma once
// gyrate4: a 256x256 TGA texture tiled over the screen in 8.8 fixed point,
// turning and zooming in two phases separated by a key. The motion is driven
// by the machine's timer tick, sped up to about 72 a second, whose handler
// alone advances the turn and the zoom.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "programs/gyrate4/walk.h"
#include "support/memblock.h"
#include "support/program.h"
#include "support/run.h"
#include "support/types.h"

namespace gyrate4 {

using support::Real;

struct State {
  support::Run& run;  // the machine and the support modules' variables of this run
  support::Palette palette{};
  support::BlockAddress texture{};  // the Texture, or nil
  support::Segment screen_buffer = 0;
  std::array<std::int16_t, 256> sin_table{};
  std::array<std::int16_t, 256> cos_table{};
  // Written only by tick_handler once animate has set them. angle is read
  // atomically; wave only with the ticks held off (pc::Machine::hold_ticks).
  std::atomic<std::uint8_t> angle{0};
  Real wave = 0.0;
  Real zoom = 0.0;
  std::int16_t origin_x = 0, origin_y = 0;
  std::int16_t top_length = 0, side_length = 0;
  std::int16_t top_base = 0, side_base = 0;
  std::int16_t top_right_x = 0, top_right_y = 0;
  std::int16_t bottom_left_x = 0, bottom_left_y = 0;
  pc::TickHandler old_tick_handler{};
};

// Usage check, then texture := load_tga(first argument). False after the
// usage line.
bool load_picture_argument(State& s, const std::vector<std::string>& args);
void build_tables(State& s);
// Installs tick_handler and speeds the timer up; phase 1 until a key, phase
// 2 until a key; puts the handler and the timer back on every way out.
void animate(State& s);
// The first steps of a frame of each phase, for the frame's angle a and
// wave: origin, zoom, (phase 2) the bases, and the lengths.
void set_up_phase1_frame(State& s, std::uint8_t a, Real wave);
void set_up_phase2_frame(State& s, std::uint8_t a, Real wave);
// One timer tick: angle + 1, wave + 0.034906, then the handler found before.
void tick_handler(State& s);
// Corners of the frame for its angle a (read once, at the frame's start)
// and the four steps the drawing uses.
Steps frame_geometry(State& s, std::uint8_t a);
void draw_frame(State& s, std::uint8_t a);

int run(pc::Machine& machine, const std::vector<std::string>& args);
// The same, showing watch the run's State before the program starts (a
// test keeps it for its observers, which run inside the run).
int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch);

}  // namespace gyrate4
