#pragma once
// plasma's three blocks holding the brewed plasma.dat, as the program holds
// them once loaded.

#include <cstring>

#include "programs/plasma/plasma.h"
#include "support/memblock.h"
#include "support/screen.h"
#include "tools/brew/brew.h"

namespace bench {

// The brewed plasma.dat in the program's three blocks on a fresh machine,
// mode 13h set.
inline void load_brewed_data(plasma::State& s) {
  auto data = brew::brew_plasma_data(brew::kDefaultSeed);
  s.plasma_map = support::alloc_block(s.run, plasma::kMapBytes);
  s.window_offsets = support::alloc_block(s.run, plasma::kWindowBytes);
  s.palette_sequence = support::alloc_block(s.run, plasma::kPaletteBytes);
  std::memcpy(support::block_bytes(s.run, s.plasma_map, plasma::kMapBytes), data.data(),
              plasma::kMapBytes);
  std::memcpy(support::block_bytes(s.run, s.window_offsets, plasma::kWindowBytes),
              data.data() + plasma::kMapBytes, plasma::kWindowBytes);
  std::memcpy(support::block_bytes(s.run, s.palette_sequence, plasma::kPaletteBytes),
              data.data() + plasma::kMapBytes + plasma::kWindowBytes, plasma::kPaletteBytes);
  support::set_graphics_mode(s.run);
}

}  // namespace bench
