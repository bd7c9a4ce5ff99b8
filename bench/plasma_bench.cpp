// One plasma frame: the retrace wait, the 765-byte colour upload and the
// 12000 four-pixel sums straight into video memory, then the key check.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/machine.h"
#include "programs/plasma/plasma.h"
#include "support/screen.h"
#include "tools/brew/brew.h"

static void BM_PlasmaFrame(benchmark::State& bench) {
  auto& m = pc::machine();
  m.power_on();
  auto data = brew::brew_plasma_data(brew::kDefaultSeed);
  plasma::State& s = plasma::state();
  s.plasma_map = support::alloc_block(plasma::kMapBytes);
  s.window_offsets = support::alloc_block(plasma::kWindowBytes);
  s.palette_sequence = support::alloc_block(plasma::kPaletteBytes);
  std::memcpy(support::block_bytes(s.plasma_map, plasma::kMapBytes), data.data(), plasma::kMapBytes);
  std::memcpy(support::block_bytes(s.window_offsets, plasma::kWindowBytes),
              data.data() + plasma::kMapBytes, plasma::kWindowBytes);
  std::memcpy(support::block_bytes(s.palette_sequence, plasma::kPaletteBytes),
              data.data() + plasma::kMapBytes + plasma::kWindowBytes, plasma::kPaletteBytes);
  support::set_graphics_mode();
  for (auto _ : bench) {
    // A waiting key makes play_plasma return after exactly one frame.
    m.deliver(pc::InputEvent::down(0x39, {' ', 0x39}));
    plasma::play_plasma();
    m.empty_keyboard_buffer();
    benchmark::ClobberMemory();
  }
  m.power_on();
}
BENCHMARK(BM_PlasmaFrame);
