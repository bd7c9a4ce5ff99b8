// One frame of ripples and of wobbler1 on a 320x200 picture, everything but
// the retrace wait and the copy to the screen (the memcpy floor measures that).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/machine.h"
#include "programs/ripples/ripples.h"
#include "programs/wobbler1/wobbler1.h"
#include "support/memblock.h"
#include "support/pcx.h"

namespace {

// A deterministic, colourful picture: rings crossed by a checkerboard, every
// byte value in use.
support::BlockAddress colourful_picture() {
  support::BlockAddress picture = support::alloc_block(support::kPictureBytes);
  std::uint8_t* p = support::block_bytes(picture, support::kPictureBytes);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      int rings = ((x - 160) * (x - 160) + (y - 100) * (y - 100)) / 37;
      p[y * 320 + x] = static_cast<std::uint8_t>(rings + ((x / 16 ^ y / 16) & 1) * 128);
    }
  return picture;
}

void prepare_ripples_frame() {
  pc::machine().reset();
  ripples::State& s = ripples::state();
  s = ripples::State{};
  s.screen_buffer = support::alloc_segment(support::kScreenBytes);
  s.distance_table = support::alloc_segment(ripples::kDistanceTableBytes);
  s.picture = colourful_picture();
  ripples::build_sine_table();
  ripples::build_distance_table();
}

void prepare_wobbler_frame() {
  pc::machine().reset();
  wobbler1::State& s = wobbler1::state();
  s = wobbler1::State{};
  s.screen_buffer = support::alloc_segment(support::kScreenBytes);
  s.squeeze_buffer = support::alloc_segment(support::kScreenBytes);
  s.picture = colourful_picture();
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
