// gyrate3's and gyrate4's frames on the sample pictures, against the walk
// gyrate3 must not lose to (gyrate2's, on the same frame: 16.16 with its pixel
// steps read from program variables), and against the peer a user would reach
// for: pixman drawing the same texture through the same frame's matrix,
// nearest filter, repeating.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/sample_blocks.h"
#include "machine/machine.h"
#include "programs/gyrate2/gyrate2.h"
#include "programs/gyrate3/gyrate3.h"
#include "programs/gyrate4/gyrate4.h"
#include "programs/gyrate4/walk.h"
#include "support/memblock.h"
#include "support/program.h"

namespace {

constexpr std::int64_t kPixels = 64000;

// gyrate3 set up on the sample picture at its second frame's geometry.
void set_up_gyrate3(gyrate3::State& s) {
  s.picture = bench::sample_picture(s.run);
  s.screen_buffer = support::alloc_segment(s.run, 64016);
  gyrate3::build_tables(s);
  s.angle = 193;
  s.origin_x = 21;
  s.origin_y = -98;
  s.top_length = 673;
  s.side_length = 420;
}

// gyrate4 set up on the sample texture at phase 1's frame for angle 1, wave 0.
void set_up_gyrate4(gyrate4::State& s) {
  s.texture = bench::sample_texture(s.run);
  s.screen_buffer = support::alloc_segment(s.run, 64016);
  gyrate4::build_tables(s);
  gyrate4::set_up_phase1_frame(s, 1, 0.0);
}

void per_pixel(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kPixels),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Gyrate3DrawFrame(benchmark::State& state) {
  bench::Fixture<gyrate3::State> f;
  set_up_gyrate3(f.s);
  for (auto _ : state) {
    gyrate3::draw_frame(f.s);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
}
BENCHMARK(BM_Gyrate3DrawFrame);

// gyrate2 drawing the very frame gyrate3 draws above: the same picture,
// start (21, -98 wrapped to 102) and steps, in gyrate2's own walk.
void BM_Gyrate2SameFrame(benchmark::State& state) {
  bench::Fixture<gyrate3::State> f;
  set_up_gyrate3(f.s);
  const gyrate3::Steps steps = gyrate3::frame_geometry(f.s);
  const std::unique_ptr<gyrate2::State> state2(new gyrate2::State{f.run});
  gyrate2::State& s = *state2;
  s.picture = f.s.picture;
  s.screen_buffer = f.s.screen_buffer;
  gyrate2::build_tables(s);
  s.origin_x = 21;
  s.origin_y = 102;
  s.du_pixel = steps.du_pixel;
  s.dv_pixel = steps.dv_pixel;
  s.du_row = steps.du_row;
  s.dv_row = steps.dv_row;
  for (auto _ : state) {
    gyrate2::draw_frame(s);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
}
BENCHMARK(BM_Gyrate2SameFrame);

// At angle 1 a screen row runs down the texture's columns (a new cache line
// at every pixel); at 191, where the animation starts, it runs along rows.
void BM_Gyrate4DrawFrame(benchmark::State& state) {
  const auto angle = static_cast<std::uint8_t>(state.range(0));
  bench::Fixture<gyrate4::State> f;
  set_up_gyrate4(f.s);
  gyrate4::set_up_phase1_frame(f.s, angle, 0.0);
  for (auto _ : state) {
    gyrate4::draw_frame(f.s, angle);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
}
BENCHMARK(BM_Gyrate4DrawFrame)->ArgName("angle")->Arg(1)->Arg(191);

// Each form of gyrate4's walk on its own, at the same angles.
template <void (*Form)(const std::uint8_t*, std::uint8_t*, std::uint16_t, std::uint16_t,
                       gyrate4::Steps)>
void BM_Gyrate4Walk(benchmark::State& state) {
  if (Form == gyrate4::walk_frame_avx2 && !gyrate4::avx2_available()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  const auto angle = static_cast<std::uint8_t>(state.range(0));
  bench::Fixture<gyrate4::State> f;
  set_up_gyrate4(f.s);
  gyrate4::set_up_phase1_frame(f.s, angle, 0.0);
  const gyrate4::Steps steps = gyrate4::frame_geometry(f.s, angle);
  const auto& s = f.s;
  const auto u = static_cast<std::uint16_t>((s.origin_x & 255) * 256);
  const auto v = static_cast<std::uint16_t>((s.origin_y & 255) * 256);
  const std::uint8_t* texture = support::block_bytes(s.run, s.texture, 65536);
  std::uint8_t* screen = support::segment_bytes(s.run, s.screen_buffer, 64000);
  for (auto _ : state) {
    Form(texture, screen, u, v, steps);
    benchmark::ClobberMemory();
  }
  per_pixel(state);
}
BENCHMARK(BM_Gyrate4Walk<gyrate4::walk_frame_reference>)
    ->Name("BM_Gyrate4Walk/reference")->ArgName("angle")->Arg(1)->Arg(191);
BENCHMARK(BM_Gyrate4Walk<gyrate4::walk_frame_portable>)
    ->Name("BM_Gyrate4Walk/portable")->ArgName("angle")->Arg(1)->Arg(191);
BENCHMARK(BM_Gyrate4Walk<gyrate4::walk_frame_avx2>)
    ->Name("BM_Gyrate4Walk/avx2")->ArgName("angle")->Arg(1)->Arg(191);

// The walk's start for the frame set up at angle a: the low bytes of the origin.
struct Start {
  std::uint16_t u, v;
};
Start walk_start(const gyrate4::State& s) {
  return {static_cast<std::uint16_t>((s.origin_x & 255) * 256),
          static_cast<std::uint16_t>((s.origin_y & 255) * 256)};
}

// pixman: the 256x256 texture repeated, sampled nearest through gyrate4's
// frame matrix (destination pixel to texel, 16.16), into 320x200, at the
// same angles as BM_Gyrate4DrawFrame.
template <pixman_format_code_t format>
void BM_PixmanSameFrame(benchmark::State& state) {
  const auto angle = static_cast<std::uint8_t>(state.range(0));
  const int bytes_per_pixel = PIXMAN_FORMAT_BPP(format) / 8;
  bench::Fixture<gyrate4::State> f;
  set_up_gyrate4(f.s);
  gyrate4::set_up_phase1_frame(f.s, angle, 0.0);
  const gyrate4::Steps steps = gyrate4::frame_geometry(f.s, angle);
  const Start start = walk_start(f.s);
  const std::uint8_t* texture = support::block_bytes(f.run, f.s.texture, 65536);

  std::vector<std::uint32_t> src_pixels(256 * 256 * bytes_per_pixel / 4 + 1);
  std::vector<std::uint32_t> dst_pixels(320 * 200 * bytes_per_pixel / 4 + 1);
  auto* src_bytes = reinterpret_cast<std::uint8_t*>(src_pixels.data());
  for (int i = 0; i < 65536; ++i) {
    if (bytes_per_pixel == 1)
      src_bytes[i] = texture[i];
    else
      src_pixels[i] = 0xFF000000u | texture[i] * 0x010101u;  // a grey palette
  }
  pixman_image_t* src =
      pixman_image_create_bits(format, 256, 256, src_pixels.data(), 256 * bytes_per_pixel);
  pixman_image_t* dst =
      pixman_image_create_bits(format, 320, 200, dst_pixels.data(), 320 * bytes_per_pixel);
  // 8.8 steps and start, as 16.16. pixman samples at pixel centres, so the
  // start is moved back half a step each way; its nearest filter takes the
  // texel below coordinate - 1/65536, so the start is moved on by that.
  // Then pixman's frame is gyrate4's texel for texel.
  pixman_transform_t m;
  pixman_transform_init_identity(&m);
  m.matrix[0][0] = steps.du_pixel * 256;
  m.matrix[0][1] = steps.du_row * 256;
  m.matrix[0][2] = start.u * 256 - (steps.du_pixel + steps.du_row) * 128 + 1;
  m.matrix[1][0] = steps.dv_pixel * 256;
  m.matrix[1][1] = steps.dv_row * 256;
  m.matrix[1][2] = start.v * 256 - (steps.dv_pixel + steps.dv_row) * 128 + 1;
  pixman_image_set_transform(src, &m);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 320, 200);
    benchmark::ClobberMemory();
  }
  // How much of pixman's frame is gyrate4's (texel for texel).
  std::vector<std::uint8_t> ours(64000);
  gyrate4::walk_frame_reference(texture, ours.data(), start.u, start.v, steps);
  const auto* dst_bytes = reinterpret_cast<const std::uint8_t*>(dst_pixels.data());
  int same = 0;
  for (int i = 0; i < 64000; ++i) same += dst_bytes[i * bytes_per_pixel] == ours[i];
  state.counters["same_pixels_percent"] = 100.0 * same / 64000;
  pixman_image_unref(src);
  pixman_image_unref(dst);
  per_pixel(state);
}
BENCHMARK(BM_PixmanSameFrame<PIXMAN_a8r8g8b8>)
    ->Name("BM_PixmanSameFrame/a8r8g8b8")
    ->ArgName("angle")
    ->Arg(1)
    ->Arg(191);
BENCHMARK(BM_PixmanSameFrame<PIXMAN_a8>)
    ->Name("BM_PixmanSameFrame/a8")
    ->ArgName("angle")
    ->Arg(1)
    ->Arg(191);

}  // namespace
