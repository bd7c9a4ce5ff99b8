// One plasma frame: the retrace wait, the 765-byte colour upload and the
// 12000 four-pixel sums straight into video memory, then the key check; and
// its two parts on their own: the upload, and each form of the sums.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/machine.h"
#include "programs/plasma/play.h"
#include "programs/plasma/plasma.h"
#include "support/screen.h"
#include "tools/brew/brew.h"

namespace {

// The machine reset, the brewed plasma.dat in the program's three blocks,
// mode 13h set.
void load_brewed_data() {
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
}

}  // namespace

static void BM_PlasmaFrame(benchmark::State& bench) {
  load_brewed_data();
  auto& m = pc::machine();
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

static void BM_PlasmaColourUpload(benchmark::State& bench) {
  load_brewed_data();
  const std::uint8_t* colours =
      support::block_bytes(plasma::state().palette_sequence, plasma::kPaletteBytes);
  for (auto _ : bench) {
    support::upload_colours(1, 255, colours);
    benchmark::ClobberMemory();
  }
  pc::machine().power_on();
}
BENCHMARK(BM_PlasmaColourUpload);

// Each form of the picture, at frame 0's windows.
template <void (*Sum)(std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t*)>
void BM_PlasmaSum(benchmark::State& bench) {
  load_brewed_data();
  const plasma::State& s = plasma::state();
  const std::uint8_t* record = support::block_bytes(s.window_offsets, plasma::kWindowBytes);
  const auto a = static_cast<std::uint16_t>(record[0] | record[1] << 8);
  const auto b = static_cast<std::uint16_t>(record[2] | record[3] << 8);
  std::uint8_t* screen = pc::machine().video_memory();
  for (auto _ : bench) {
    Sum(s.plasma_map.segment, a, static_cast<std::uint16_t>(a + b + 4), screen);
    benchmark::ClobberMemory();
  }
  pc::machine().power_on();
}
BENCHMARK(BM_PlasmaSum<plasma::sum_windows_reference>)->Name("BM_PlasmaSum/reference");
BENCHMARK(BM_PlasmaSum<plasma::sum_windows_portable>)->Name("BM_PlasmaSum/portable");
BENCHMARK(BM_PlasmaSum<plasma::sum_windows_avx2>)->Name("BM_PlasmaSum/avx2");
