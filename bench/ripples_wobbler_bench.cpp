// One frame of ripples and of wobbler1 on the sample picture, everything but
// the retrace wait and the copy to the screen (the memcpy floor measures that).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/sample_blocks.h"
#include "programs/ripples/ripples.h"
#include "programs/wobbler1/wobbler1.h"
#include "support/memblock.h"
#include "support/pcx.h"

namespace {

void prepare_ripples_frame() {
  ripples::State& s = ripples::state();
  s = ripples::State{};
  s.picture = bench::sample_picture();
  s.screen_buffer = support::alloc_segment(support::kScreenBytes);
  s.distance_table = support::alloc_segment(ripples::kDistanceTableBytes);
  ripples::build_sine_table();
  ripples::build_distance_table();
}

void prepare_wobbler_frame() {
  wobbler1::State& s = wobbler1::state();
  s = wobbler1::State{};
  s.picture = bench::sample_picture();
  s.screen_buffer = support::alloc_segment(support::kScreenBytes);
  s.squeeze_buffer = support::alloc_segment(support::kScreenBytes);
}

void squeeze_passes() {
  for (int y = 0; y < 200; ++y) wobbler1::squeeze_row(y);
  for (int x = 0; x < 320; ++x) wobbler1::squeeze_column(x);
}

}  // namespace

static void BM_RipplesFrame(benchmark::State& state) {
  prepare_ripples_frame();
  for (auto _ : state) {
    ripples::build_wave_table();
    ripples::draw_ripples();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_RipplesFrame);

static void BM_RipplesDrawOnly(benchmark::State& state) {
  prepare_ripples_frame();
  ripples::build_wave_table();
  for (auto _ : state) {
    ripples::draw_ripples();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_RipplesDrawOnly);

static void BM_WobblerFrame(benchmark::State& state) {
  prepare_wobbler_frame();
  for (auto _ : state) {
    wobbler1::compute_margins();
    squeeze_passes();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_WobblerFrame);

static void BM_WobblerMarginsOnly(benchmark::State& state) {
  prepare_wobbler_frame();
  for (auto _ : state) {
    wobbler1::compute_margins();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WobblerMarginsOnly);

static void BM_WobblerSqueezeOnly(benchmark::State& state) {
  prepare_wobbler_frame();
  wobbler1::compute_margins();
  for (auto _ : state) {
    squeeze_passes();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_WobblerSqueezeOnly);
