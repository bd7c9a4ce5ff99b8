// capture's GIF writer on 200 plasma frames (frames 0, 3, 6, ... of the
// brewed plasma.dat: every one a new picture with colours of its own), into
// the null device: compressed by giflib on the caller's thread, and on
// 8 worker threads.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/plasma_blocks.h"
#include "bench/sample_blocks.h"
#include "machine/clock.h"
#include "programs/plasma/play.h"
#include "recording/image_files.h"

namespace {

// The initialiser of the static runs once, on the first call, so brewing the data and summing the
// pictures stay out of the timed loop. The fixture ends with it; what remains is the pixels and
// colours written into the frames.
const std::vector<recording::Frame>& plasma_frames() {
  static const std::vector<recording::Frame> frames = [] {
    bench::Fixture<plasma::State> f;
    bench::load_brewed_data(f.s);
    const std::uint8_t* records =
        support::block_bytes(f.run, f.s.window_offsets, plasma::kWindowBytes);
    const std::uint8_t* colours =
        support::block_bytes(f.run, f.s.palette_sequence, plasma::kPaletteBytes);
    std::vector<recording::Frame> made(200);
    for (int k = 0; k < static_cast<int>(made.size()); ++k) {
      recording::Frame& frame = made[static_cast<std::size_t>(k)];
      // Records are four bytes long and every third one is taken: k = 2 reads record 6, at byte
      // 24.
      const std::uint8_t* record = records + 4 * (3 * k);
      const auto a = static_cast<std::uint16_t>(record[0] | record[1] << 8);
      const auto b = static_cast<std::uint16_t>(record[2] | record[3] << 8);
      plasma::sum_windows(f.run, f.s.plasma_map.segment, a, static_cast<std::uint16_t>(a + b + 4),
                          frame.vram.data());
      // Starting at 3 leaves colour 0 alone. The window into the colours moves on 9 bytes, three
      // colours, per k: k = 1 begins at byte 9.
      for (std::size_t i = 3; i < pc::kDacBytes; ++i) frame.dac[i] = colours[9 * static_cast<std::size_t>(k) + i - 3] & 0x3F;
      frame.number = k + 1;
      frame.shown_at = pc::refresh_start(3 * k + 1);
    }
    return made;
  }();
  return frames;
}

void BM_GifWriter(benchmark::State& state) {
  const std::vector<recording::Frame>& frames = plasma_frames();
  for (auto _ : state) {
    recording::GifWriter gif("/dev/null", static_cast<unsigned>(state.range(0)));
    for (const recording::Frame& frame : frames) gif.add(frame);
    // The last frame starts at refresh 598, so ending at 601 gives it three refreshes like the
    // others.
    gif.finish(pc::refresh_start(3 * static_cast<int>(frames.size()) + 1));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
}
// Real time, because work done on worker threads is missing from the calling thread's CPU time.
BENCHMARK(BM_GifWriter)->ArgName("workers")->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
