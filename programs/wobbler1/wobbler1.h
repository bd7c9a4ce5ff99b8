#pragma once
// wobbler1: a PCX picture squeezed between four moving, sine-shaped
// margins. Each frame computes the margins from sines and cosines of the row
// or column number plus a phase that advances by 5 degrees, then resamples
// the picture twice: every row between its left and right margins, then
// every column of that result between its top and bottom margins. Outside
// the margins the screen shows colour 0. All of it, the per-pixel stepping
// included, is Real arithmetic: the plain, slow form of the effect.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "programs/wobbler1/margins.h"
#include "support/memblock.h"
#include "support/program.h"
#include "support/run.h"
#include "support/types.h"

namespace wobbler1 {

using support::Real;

struct State {
  support::Run& run;  // the machine and the support modules' variables of this run
  support::BlockAddress picture{};     // the Picture load_pcx handed over, or nil
  support::Palette palette{};
  support::Segment screen_buffer = 0;  // 64000 bytes, what copy_to_screen shows
  support::Segment squeeze_buffer = 0; // 64000 bytes, the result of the row pass
  std::array<std::int16_t, 200> left_margin{};    // per row, 0..40
  std::array<std::int16_t, 200> right_margin{};
  std::array<std::int16_t, 320> top_margin{};     // per column, 0..40
  std::array<std::int16_t, 320> bottom_margin{};
  std::uint16_t wobble_phase = 0;  // degrees; + 5 at the start of every frame
  MarginMaker margins{};  // the last frame's margins, from which the next is worked out
};

// Allocations and the picture. On any failure: frees what it got, puts the
// screen in text mode, writes its failure line ("Not enough memory") and returns false.
bool prepare_wobbler(State& s, const std::string& file_name);
// A 16-bit degree count in radians: (v x pi) / 180.
Real radians(std::uint16_t degrees);
// Advances wobble_phase and fills the four margin tables.
void compute_margins(State& s);
// Row y of picture, squeezed between its margins, into row y of squeeze_buffer.
void squeeze_row(State& s, int y);
// Column x of squeeze_buffer, squeezed between its margins, into column x of
// screen_buffer.
void squeeze_column(State& s, int x);
// Every column at once, the same bytes as squeeze_column on each, at the
// row pass's speed (the picture turned on its side and back).
void squeeze_columns(State& s);
// Shows frames until Esc.
void run_wobbler(State& s);
// Frees the picture, the screen buffer and the squeeze buffer.
void release_wobbler(State& s);

int run(pc::Machine& machine, const std::vector<std::string>& args);
// The same, showing watch the run's State before the program starts (a
// test keeps it for its observers, which run inside the run).
int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch);

}  // namespace wobbler1
