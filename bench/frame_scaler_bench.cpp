// The window's share of each refresh: video memory through the DAC colours,
// fitted 4:3 into the window surface. At 70 frames a second, 0.7 ms a frame
// is 5% of one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/frame_scaler.h"

static void BM_FrameScalerDraw(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<std::uint8_t> vram(64000);
  for (std::size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  std::uint32_t colour[256];
  for (std::uint32_t i = 0; i < 256; ++i) colour[i] = i * 0x010203u;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  pc::FrameScaler scaler;
  scaler.set_target(width, height);
  for (auto _ : state) {
    scaler.draw(vram.data(), colour, 0, pixels.data(), width * 4);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameScalerDraw)->Args({960, 720})->Args({1280, 1024})->Args({1920, 1080});
