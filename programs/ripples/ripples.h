#pragma once
// ripples: a PCX picture with circular ripples running outward from the
// centre of the screen. Every pixel takes the picture pixel of its column a
// few rows up or down; the shift depends only on its distance from (160, 100)
// and on a phase that advances once a frame, so rings of equal shift travel
// outward by one pixel per frame. The sines and square roots are computed
// once at start-up; each frame is integer work only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "support/memblock.h"
#include "support/program.h"
#include "support/run.h"
#include "support/types.h"

namespace ripples {

using support::Real;

// The distance table: 101 rows (oy = 0..100) of 161 words (ox = 0..160),
// each word the whole part of sqrt(ox^2 + oy^2), low byte first.
inline constexpr int kDistanceColumns = 161;
inline constexpr int kDistanceRows = 101;
inline constexpr std::uint32_t kDistanceTableBytes = kDistanceColumns * kDistanceRows * 2;  // 32522
inline constexpr int kWaveEntries = 190;  // distances 0..189; the screen reaches 188

struct State {
  support::Run& run;  // the machine and the support modules' variables of this run
  support::BlockAddress picture{};     // the Picture load_pcx handed over, or nil
  support::Palette palette{};
  support::Segment screen_buffer = 0;  // 64000 bytes; 0 when not allocated
  support::Segment distance_table = 0; // kDistanceTableBytes; 0 when not allocated
  std::array<std::int32_t, 256> sine_table{};             // sin(i/255 of a turn) x 256, truncated
  std::array<std::int16_t, kWaveEntries> wave_table{};    // shift in rows for each distance
  std::uint16_t wave_phase = 0;      // advanced once a frame, first frame 1
  std::uint16_t wave_amplitude = 10;
  std::uint16_t wave_step = 15;      // sine steps per pixel of distance
};

// Allocations and the picture. On any failure: frees what it got, puts the
// screen in text mode, writes its failure line ("Not enough memory") and returns false.
// Otherwise builds the sine table and returns true.
bool prepare_ripples(State& s, const std::string& file_name);
void build_sine_table(State& s);
void build_distance_table(State& s);
// The distance table's entry for offsets ox (0..160) and oy (0..100).
std::uint16_t distance_entry(State& s, int oy, int ox);
// Advances wave_phase and refills wave_table.
void build_wave_table(State& s);
// Fills screen_buffer from picture, each pixel shifted by its distance's wave.
void draw_ripples(State& s);
// Builds the distance table, then shows frames until Esc.
void run_ripples(State& s);
// Frees the picture, the screen buffer and the distance table.
void release_ripples(State& s);

int run(pc::Machine& machine, const std::vector<std::string>& args);
// The same, showing watch the run's State before the program starts (a
// test keeps it for its observers, which run inside the run).
int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch);

}  // namespace ripples
