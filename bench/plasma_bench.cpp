// One plasma frame: the retrace wait, the 765-byte colour upload and the
// 12000 four-pixel sums straight into video memory, then the key check; and
// its two parts on their own: the upload, and each form of the sums.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/plasma_blocks.h"
#include "bench/sample_blocks.h"
#include "machine/machine.h"
#include "programs/plasma/plasma.h"
#include "programs/plasma/play.h"
#include "support/screen.h"

static void BM_PlasmaFrame(benchmark::State& bench) {
  bench::Fixture<plasma::State> f;
  bench::load_brewed_data(f.s);
  for (auto _ : bench) {
    // A waiting key makes play_plasma return after exactly one frame.
    f.machine.deliver(pc::InputEvent::down(0x39, {' ', 0x39}));
    plasma::play_plasma(f.s);
    f.machine.empty_keyboard_buffer();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlasmaFrame);

static void BM_PlasmaColourUpload(benchmark::State& bench) {
  bench::Fixture<plasma::State> f;
  bench::load_brewed_data(f.s);
  const std::uint8_t* colours =
      support::block_bytes(f.run, f.s.palette_sequence, plasma::kPaletteBytes);
  for (auto _ : bench) {
    support::upload_colours(f.run, 1, 255, colours);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlasmaColourUpload);

// Each form of the picture, at frame 0's windows.
template <void (*Sum)(support::Run&, std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t*)>
void BM_PlasmaSum(benchmark::State& bench) {
  bench::Fixture<plasma::State> f;
  bench::load_brewed_data(f.s);
  const plasma::State& s = f.s;
  const std::uint8_t* record = support::block_bytes(s.run, s.window_offsets, plasma::kWindowBytes);
  const auto a = static_cast<std::uint16_t>(record[0] | record[1] << 8);
  const auto b = static_cast<std::uint16_t>(record[2] | record[3] << 8);
  std::uint8_t* screen = f.machine.video_memory();
  for (auto _ : bench) {
    Sum(f.run, s.plasma_map.segment, a, static_cast<std::uint16_t>(a + b + 4), screen);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlasmaSum<plasma::sum_windows_reference>)->Name("BM_PlasmaSum/reference");
BENCHMARK(BM_PlasmaSum<plasma::sum_windows_portable>)->Name("BM_PlasmaSum/portable");
BENCHMARK(BM_PlasmaSum<plasma::sum_windows_avx2>)->Name("BM_PlasmaSum/avx2");
