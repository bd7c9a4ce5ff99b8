// The floor every frame is measured against: moving one 64000-byte frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

static void BM_Memcpy64000(benchmark::State& state) {
  std::vector<unsigned char> from(64000, 7), to(64000);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_Memcpy64000);
