// One draw_frame of gyrate1 (Real coordinates) and of gyrate2 (16.16 walk)
// on the sample picture, at the first frame's geometry; and gyrate2 on
// noise, where each pixel read is unrelated to the last.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/sample_blocks.h"
#include "machine/machine.h"
#include "programs/gyrate1/gyrate1.h"
#include "programs/gyrate2/gyrate2.h"
#include "support/memblock.h"

namespace {

// The sample picture (or noise) in a Picture block of a fresh machine.
support::BlockAddress sample_picture(support::Run& run, bool noise = false) {
  support::BlockAddress block = bench::sample_picture(run);
  std::uint8_t* bytes = support::block_bytes(run, block, 64000);
  std::uint32_t seed = 1;
  if (noise)
    for (int i = 0; i < 64000; ++i) bytes[i] = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  return block;
}

template <typename State>
void first_frame(State& s) {
  s.origin_x = 10;
  s.origin_y = 194;
  s.angle = 193;
  s.top_length = 640;
  s.side_length = 400;
}

}  // namespace

static void BM_Gyrate1DrawFrame(benchmark::State& bench) {
  bench::Fixture<gyrate1::State> f;
  gyrate1::State& s = f.s;
  s.picture = sample_picture(s.run);
  s.screen_buffer = support::alloc_segment(s.run, 64016);
  gyrate1::build_tables(s);
  first_frame(s);
  gyrate1::frame_geometry(s);
  for (auto _ : bench) {
    gyrate1::draw_frame(s, s.origin_x, s.origin_y);
    benchmark::DoNotOptimize(support::segment_bytes(s.run, s.screen_buffer, 64000));
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(bench.iterations() * 64000);
}
BENCHMARK(BM_Gyrate1DrawFrame);

static void BM_Gyrate2DrawFrame(benchmark::State& bench, bool noise) {
  bench::Fixture<gyrate2::State> f;
  gyrate2::State& s = f.s;
  s.picture = sample_picture(s.run, noise);
  s.screen_buffer = support::alloc_segment(s.run, 64016);
  gyrate2::build_tables(s);
  first_frame(s);
  gyrate2::frame_geometry(s);
  for (auto _ : bench) {
    gyrate2::draw_frame(s);
    benchmark::DoNotOptimize(support::segment_bytes(s.run, s.screen_buffer, 64000));
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(bench.iterations() * 64000);
}
BENCHMARK_CAPTURE(BM_Gyrate2DrawFrame, sample, false);
BENCHMARK_CAPTURE(BM_Gyrate2DrawFrame, noise, true);
