#include "programs/plasma/plasma.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "support/keyboard.h"
#include "support/program.h"
#include "support/screen.h"

namespace plasma {

namespace {
void say(support::Run& run, std::string_view line) { run.machine.console() << line << "\n"; }

// Blocks come from memory other programs may have used: what a short file
// does not fill must read as zeros.
void clear_block(support::Run& run, support::BlockAddress block, std::int32_t size) {
  std::memset(support::block_bytes(run, block, static_cast<std::uint32_t>(size)), 0,
              static_cast<std::size_t>(size));
}
}  // namespace

void load_plasma_data(State& s) {
  s.plasma_map = support::alloc_block(s.run, kMapBytes);
  s.window_offsets = support::alloc_block(s.run, kWindowBytes);
  s.palette_sequence = support::alloc_block(s.run, kPaletteBytes);
  if (s.plasma_map.is_nil() || s.window_offsets.is_nil() || s.palette_sequence.is_nil()) {
    say(s.run, "Sorry, not enough memory.");
    support::free_block(s.run, s.plasma_map);
    support::free_block(s.run, s.window_offsets);
    support::free_block(s.run, s.palette_sequence);
    throw pc::ProgramExit{support::kFailureExitCode};
  }

  support::File file(s.run);
  if (!support::open_for_read(file, std::string(kDataFileName))) {
    say(s.run, kRecipe.failure_line);
    release_plasma_data(s);
    throw pc::ProgramExit{support::kFailureExitCode};
  }
  clear_block(s.run, s.plasma_map, kMapBytes);
  clear_block(s.run, s.window_offsets, kWindowBytes);
  clear_block(s.run, s.palette_sequence, kPaletteBytes);
  // Each read reports how much arrived; a short file simply leaves the rest.
  read_in_chunks(s.run, file, s.plasma_map, kMapBytes);
  file.block_read(support::block_bytes(s.run, s.window_offsets, kWindowBytes), kWindowBytes);
  file.block_read(support::block_bytes(s.run, s.palette_sequence, kPaletteBytes), kPaletteBytes);
  support::close_file(file);
}

void read_in_chunks(support::Run& run, support::File& file, support::BlockAddress destination,
                    std::int32_t count) {
  constexpr std::int32_t kLargestPiece = 64000;
  std::int32_t done = 0;
  while (count > 0) {
    std::int32_t piece = std::min(count, kLargestPiece);
    // Advance by whole segments, so each piece starts within the first 16
    // bytes of its segment and a 64000-byte piece fits inside it.
    support::BlockAddress at{static_cast<std::uint16_t>(destination.segment + done / 16),
                             static_cast<std::uint16_t>(destination.offset + done % 16)};
    auto bytes = static_cast<std::uint32_t>(piece);
    file.block_read(support::block_bytes(run, at, bytes), bytes);
    done += piece;
    count -= piece;
  }
}

bool release_plasma_data(State& s) {
  // Each free is tried only when the one before it worked.
  bool freed = support::free_block(s.run, s.plasma_map) &&
               support::free_block(s.run, s.window_offsets) &&
               support::free_block(s.run, s.palette_sequence);
  if (!freed) say(s.run, "Error deallocating memory. The system will probably crash.");
  return freed;
}

int run(pc::Machine& machine, const std::vector<std::string>& args) { return run(machine, args, {}); }

int run(pc::Machine& machine, const std::vector<std::string>& /*args*/,
        const support::StateWatch<State>& watch) {
  return support::run_program<State>(machine, [](State& s) {
    load_plasma_data(s);
    support::set_graphics_mode(s.run);
    play_plasma(s);
    support::text_mode(s.run);
    return release_plasma_data(s) ? 0 : support::kFailureExitCode;
  }, watch);
}

}  // namespace plasma
