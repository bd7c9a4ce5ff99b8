#pragma once
// plasma: plays a precomputed plasma animation from plasma.dat. Each frame
// loads 255 colours of a long colour sequence into DAC entries 1..255 and
// draws, straight into video memory, the sum of two moving 240x200 windows
// of a 512x300 byte map.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "programs/plasma/recipe.h"
#include "support/fileio.h"
#include "support/memblock.h"
#include "support/program.h"
#include "support/run.h"

namespace plasma {

// plasma.dat: the map, then one window record per frame, then the colours.
inline constexpr std::int32_t kMapBytes = 153600;        // 300 rows of 512 bytes
inline constexpr std::int32_t kWindowBytes = 40000;      // 10000 records of A, B
inline constexpr std::int32_t kPaletteBytes = 30720;     // 10240 entries of r, g, b
inline constexpr std::int32_t kFileBytes = kMapBytes + kWindowBytes + kPaletteBytes;
inline constexpr int kMapStride = 512;
inline constexpr int kMapRows = 300;
inline constexpr int kFrameCount = 10000;
inline constexpr int kColourEntries = 10240;
// The picture: columns 40..279 of all 200 rows, in groups of four pixels.
inline constexpr int kPictureLeft = 40;
inline constexpr int kPictureWidth = 240;
inline constexpr int kPictureRows = 200;
// The largest window start that keeps a whole window inside the map.
inline constexpr std::uint16_t kLastWindowStart = 51472;

// Read from the current folder; the recipe's input names it.
inline constexpr std::string_view kDataFileName = programs::input_name(kRecipe.input);

struct State {
  support::Run& run;  // the machine and the support modules' variables of this run
  support::BlockAddress plasma_map{};
  support::BlockAddress window_offsets{};
  support::BlockAddress palette_sequence{};
  std::uint16_t frame_index = 0;
};

// Allocates the three blocks and fills them from plasma.dat, or ends the
// program with its message (exit code 1).
void load_plasma_data(State& s);
// count bytes from the file's position into run's memory from destination on, in
// pieces of at most 64000 bytes, each starting within a segment's first 16.
void read_in_chunks(support::Run& run, support::File& file, support::BlockAddress destination,
                    std::int32_t count);
// The frame loop; returns when a key is ready on standard input.
void play_plasma(State& s);
// Frees the three blocks, with a message if that fails; false then.
bool release_plasma_data(State& s);

int run(pc::Machine& machine, const std::vector<std::string>& args);
// The same, showing watch the run's State before the program starts (a
// test keeps it for its observers, which run inside the run).
int run(pc::Machine& machine, const std::vector<std::string>& args,
        const support::StateWatch<State>& watch);

}  // namespace plasma
