// One frame of ripples and of wobbler1 on the sample picture, everything but
// the retrace wait and the copy to the screen (the memcpy floor measures that),
// each against its plain form: the frame exactly as stated, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/sample_blocks.h"
#include "programs/ripples/drawing.h"
#include "programs/ripples/ripples.h"
#include "programs/wobbler1/margins.h"
#include "programs/wobbler1/squeeze.h"
#include "programs/wobbler1/wobbler1.h"
#include "support/cpu.h"
#include "support/memblock.h"
#include "support/pcx.h"

namespace {

// Leaves the wave table unbuilt: a caller must run build_wave_table before any pass, either inside
// its loop as part of the frame or once ahead of it.
void prepare_ripples_frame(ripples::State& s) {
  s.picture = bench::sample_picture(s.run);
  s.screen_buffer = support::alloc_segment(s.run, support::kScreenBytes);
  s.distance_table = support::alloc_segment(s.run, ripples::kDistanceTableBytes);
  ripples::build_sine_table(s);
  ripples::build_distance_table(s);
}

// Sets up the picture and the two buffers but no margins, so callers that squeeze must run
// compute_margins first.
void prepare_wobbler_frame(wobbler1::State& s) {
  s.picture = bench::sample_picture(s.run);
  s.screen_buffer = support::alloc_segment(s.run, support::kScreenBytes);
  s.squeeze_buffer = support::alloc_segment(s.run, support::kScreenBytes);
}

// Rows go first because the column pass takes its input from the squeeze buffer that the rows
// fill, and writes the screen buffer.
void squeeze_passes(wobbler1::State& s) {
  for (int y = 0; y < 200; ++y) wobbler1::squeeze_row(s, y);
  wobbler1::squeeze_columns(s);
}

// wobbler1's frame as stated: the phase on by 5, every margin worked out
// afresh, every sample stepped and rounded by the library.
void plain_wobbler_frame(wobbler1::State& s) {
  // The phase is stored back, so successive iterations draw successive frames. It wraps at 16
  // bits: 65533 + 5 becomes 2.
  s.wobble_phase = static_cast<std::uint16_t>(s.wobble_phase + 5);
  // These margins are local to the call; the ones held in the state are neither read nor changed
  // here.
  wobbler1::Margins m;
  wobbler1::margins_reference(s.wobble_phase, m);
  const std::uint8_t* picture = support::block_bytes(s.run, s.picture, support::kPictureBytes);
  std::uint8_t* squeezed = support::segment_bytes(s.run, s.squeeze_buffer, support::kScreenBytes);
  std::uint8_t* screen = support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes);
  // A row is 320 samples one byte apart, and row y begins at 320 * y, so row 2 starts at byte 640
  // in both buffers.
  for (int y = 0; y < 200; ++y)
    wobbler1::squeeze_line_reference(picture + 320 * y, squeezed + 320 * y, 1, 320, m.left[y],
                                     m.right[y]);
  // A column is 200 samples 320 bytes apart: column 5 meets row 2 at byte 645. Since a column
  // crosses all 200 rows, this loop can't start until the row loop has finished.
  for (int x = 0; x < 320; ++x)
    wobbler1::squeeze_line_reference(squeezed + x, screen + x, 320, 200, m.top[x], m.bottom[x]);
}

}  // namespace

// The sine and distance tables are built once outside the loop; the wave table is rebuilt inside
// it, so its cost counts as part of the frame.
static void BM_RipplesFrame(benchmark::State& state) {
  bench::Fixture<ripples::State> f;
  prepare_ripples_frame(f.s);
  for (auto _ : state) {
    ripples::build_wave_table(f.s);
    ripples::draw_ripples(f.s);
    benchmark::ClobberMemory();
  }
  // A frame is 320 x 200 = 64000 bytes, the same amount the memcpy floor moves, so the two rates
  // compare directly.
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_RipplesFrame);

static void BM_RipplesFramePlain(benchmark::State& state) {
  bench::Fixture<ripples::State> f;
  prepare_ripples_frame(f.s);
  // A read-only view of the same state, not a copy, so the pass below sees the wave table that the
  // loop rebuilds through f.s.
  const ripples::State& s = f.s;
  for (auto _ : state) {
    ripples::build_wave_table(f.s);
    ripples::ripple_pass_reference(
        support::block_bytes(s.run, s.picture, support::kPictureBytes),
        support::segment_bytes(s.run, s.distance_table, ripples::kDistanceTableBytes),
        s.wave_table.data(), support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_RipplesFramePlain);

// Each form of the pass on its own, at the first frame's wave.
template <void (*Pass)(const std::uint8_t*, const std::uint8_t*, const std::int16_t*,
                       std::uint8_t*)>
void BM_RipplesPass(benchmark::State& state) {
  bench::Fixture<ripples::State> f;
  prepare_ripples_frame(f.s);
  // Built once before the loop, so the forms are timed on the same wave and without the cost of
  // making it.
  ripples::build_wave_table(f.s);
  const ripples::State& s = f.s;
  for (auto _ : state) {
    // Arguments go in the order picture, distances, wave, output. The address lookups are timed
    // too, but equally for each form.
    Pass(support::block_bytes(s.run, s.picture, support::kPictureBytes),
         support::segment_bytes(s.run, s.distance_table, ripples::kDistanceTableBytes),
         s.wave_table.data(), support::segment_bytes(s.run, s.screen_buffer, support::kScreenBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_RipplesPass<ripples::ripple_pass_reference>)->Name("BM_RipplesPass/reference");
BENCHMARK(BM_RipplesPass<ripples::ripple_pass_portable>)->Name("BM_RipplesPass/portable");
BENCHMARK(BM_RipplesPass<ripples::ripple_pass_avx2>)->Name("BM_RipplesPass/avx2");

static void BM_WobblerFrame(benchmark::State& state) {
  bench::Fixture<wobbler1::State> f;
  prepare_wobbler_frame(f.s);
  for (auto _ : state) {
    // The margins come first since the squeeze passes use them. BM_WobblerMarginsOnly and
    // BM_WobblerSqueezeOnly time these two steps apart.
    wobbler1::compute_margins(f.s);
    squeeze_passes(f.s);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_WobblerFrame);

static void BM_WobblerFramePlain(benchmark::State& state) {
  bench::Fixture<wobbler1::State> f;
  prepare_wobbler_frame(f.s);
  for (auto _ : state) {
    plain_wobbler_frame(f.s);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_WobblerFramePlain);

static void BM_WobblerMarginsOnly(benchmark::State& state) {
  bench::Fixture<wobbler1::State> f;
  prepare_wobbler_frame(f.s);
  for (auto _ : state) {
    wobbler1::compute_margins(f.s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WobblerMarginsOnly);

static void BM_WobblerSqueezeOnly(benchmark::State& state) {
  bench::Fixture<wobbler1::State> f;
  prepare_wobbler_frame(f.s);
  // With the margins fixed before the loop, each iteration squeezes by the same amounts and their
  // computation isn't timed.
  wobbler1::compute_margins(f.s);
  for (auto _ : state) {
    squeeze_passes(f.s);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_WobblerSqueezeOnly);

// The two passes apart: the column pass should cost about what the row pass does.
static void BM_WobblerRowPass(benchmark::State& state) {
  bench::Fixture<wobbler1::State> f;
  prepare_wobbler_frame(f.s);
  wobbler1::compute_margins(f.s);
  for (auto _ : state) {
    for (int y = 0; y < 200; ++y) wobbler1::squeeze_row(f.s, y);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WobblerRowPass);

static void BM_WobblerColumnPass(benchmark::State& state) {
  bench::Fixture<wobbler1::State> f;
  prepare_wobbler_frame(f.s);
  wobbler1::compute_margins(f.s);
  for (auto _ : state) {
    wobbler1::squeeze_columns(f.s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WobblerColumnPass);

// Each form of the column pass on its own, at the first frame's margins.
template <void (*Pass)(const std::uint8_t*, std::uint8_t*, const std::int16_t*,
                       const std::int16_t*)>
void BM_WobblerColumnPassForm(benchmark::State& state) {
  // The test comes before any set-up, as running AVX2 code on a processor without it would end the
  // whole run with an illegal instruction. SkipWithError doesn't leave the function, hence the
  // return.
  if (Pass == wobbler1::squeeze_columns_avx2 && !support::cpu_has_avx2()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  bench::Fixture<wobbler1::State> f;
  prepare_wobbler_frame(f.s);
  wobbler1::compute_margins(f.s);
  // One untimed row pass gives the column pass a squeezed picture to read. The loop doesn't write
  // to that buffer's input side, so repeating the pass does the same work.
  for (int y = 0; y < 200; ++y) wobbler1::squeeze_row(f.s, y);
  for (auto _ : state) {
    Pass(support::segment_bytes(f.run, f.s.squeeze_buffer, support::kScreenBytes),
         support::segment_bytes(f.run, f.s.screen_buffer, support::kScreenBytes),
         f.s.top_margin.data(), f.s.bottom_margin.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WobblerColumnPassForm<wobbler1::squeeze_columns_portable>)
    ->Name("BM_WobblerColumnPass/portable");
BENCHMARK(BM_WobblerColumnPassForm<wobbler1::squeeze_columns_avx2>)
    ->Name("BM_WobblerColumnPass/avx2");

static void BM_WobblerColumnPassByColumn(benchmark::State& state) {
  bench::Fixture<wobbler1::State> f;
  prepare_wobbler_frame(f.s);
  wobbler1::compute_margins(f.s);
  for (auto _ : state) {
    // The column pass made with 320 separate calls, one per column, to set against the single
    // squeeze_columns call in BM_WobblerColumnPass.
    for (int x = 0; x < 320; ++x) wobbler1::squeeze_column(f.s, x);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WobblerColumnPassByColumn);
