// The window's share of each refresh: video memory through the DAC colours,
// fitted 4:3 into the window surface. At 70 frames a second, 0.7 ms a frame
// is 5% of one core.
//
// A window surface is read by the display server between two frames and
// has left our cache by the next one, so each frame here goes to the next of
// several surfaces that together are bigger than the last-level cache. The
// peer in the same run is the same scaler storing its rows plainly, as it
// did before its rows were streamed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/frame_scaler.h"
#include "display/pixel_rows.h"

namespace {
constexpr std::size_t kSurfacesBytes = std::size_t{64} << 20;

void BM_FrameScalerDraw(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const auto stores = state.range(2) ? display::FrameScaler::Stores::streaming
                                     : display::FrameScaler::Stores::plain;
  std::vector<std::uint8_t> vram(64000);
  for (std::size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  std::uint32_t colour[256];
  for (std::uint32_t i = 0; i < 256; ++i) colour[i] = i * 0x010203u;
  const std::size_t frame = static_cast<std::size_t>(width) * height;
  const std::size_t count = std::max<std::size_t>(2, kSurfacesBytes / (frame * 4) + 1);
  std::vector<std::vector<std::uint32_t>> surfaces(count, std::vector<std::uint32_t>(frame));
  display::FrameScaler scaler;
  scaler.set_target(width, height);
  scaler.set_stores(stores);
  std::size_t next = 0;
  for (auto _ : state) {
    std::uint32_t* pixels = surfaces[next].data();
    next = (next + 1) % count;
    scaler.draw_picture(vram.data(), colour, pixels, width * 4);
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(stores == display::FrameScaler::Stores::streaming ? "streamed rows" : "plain rows");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * scaler.picture().w *
                          scaler.picture().h * 4);
}
}  // namespace

BENCHMARK(BM_FrameScalerDraw)
    ->ArgNames({"w", "h", "streamed"})
    ->ArgsProduct({{960}, {720}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->ArgsProduct({{3840}, {2160}, {0, 1}});

// The floor under the scaler: the same surfaces, every window row streamed
// from one row that stays in the cache.
static void BM_StreamedRowsFloor(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const std::size_t frame = static_cast<std::size_t>(width) * height;
  const std::size_t count = std::max<std::size_t>(2, kSurfacesBytes / (frame * 4) + 1);
  std::vector<std::vector<std::uint32_t>> surfaces(count, std::vector<std::uint32_t>(frame));
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width), 0x00808080);
  std::size_t next = 0;
  for (auto _ : state) {
    std::uint32_t* pixels = surfaces[next].data();
    next = (next + 1) % count;
    for (int y = 0; y < height; ++y) display::pixel_rows::stream_copy(pixels + std::size_t(y) * width, row.data(), width);
    display::pixel_rows::finish_streaming();
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StreamedRowsFloor)->Args({960, 720})->Args({1440, 1080})->Args({2880, 2160});

// The X server's share of the floor: copying those picture bytes, out of
// the cache, from the window's shared memory onto its screen with memcpy.
static void BM_ServerCopyFloor(benchmark::State& state) {
  const std::size_t frame = static_cast<std::size_t>(state.range(0)) * state.range(1);
  const std::size_t count = std::max<std::size_t>(2, kSurfacesBytes / (frame * 4) + 1);
  std::vector<std::vector<std::uint32_t>> surfaces(count, std::vector<std::uint32_t>(frame, 0x00808080));
  std::vector<std::uint32_t> screen(frame);
  std::size_t next = 0;
  for (auto _ : state) {
    std::memcpy(screen.data(), surfaces[next].data(), frame * 4);
    next = (next + 1) % count;
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ServerCopyFloor)->Args({960, 720})->Args({1440, 1080})->Args({2880, 2160});
