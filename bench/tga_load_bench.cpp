// load_tga on run-length files: the sample texture as a type 9 file, and a
// file that declares a 65535 x 65535 picture and holds 8 MiB of 128-pixel
// runs, whose cost must follow its packets, not the pixels it declares.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/sample_blocks.h"
#include "machine/machine.h"
#include "programs/gyrate4/tga.h"
#include "support/memblock.h"
#include "tools/samples/samples_lib.h"

namespace {

// A type 9 file with a grey colour map and the given packets.
std::vector<std::uint8_t> run_length_tga(std::uint16_t width, std::uint16_t height,
                                         const std::vector<std::uint8_t>& packets) {
  std::vector<std::uint8_t> f(18, 0);
  f[1] = 1;
  f[2] = 9;
  f[6] = 1;  // 256 entries
  f[7] = 24;
  f[12] = static_cast<std::uint8_t>(width);
  f[13] = static_cast<std::uint8_t>(width >> 8);
  f[14] = static_cast<std::uint8_t>(height);
  f[15] = static_cast<std::uint8_t>(height >> 8);
  f[16] = 8;
  f[17] = 32;
  for (int i = 0; i < 256; ++i) f.insert(f.end(), 3, static_cast<std::uint8_t>(i));
  f.insert(f.end(), packets.begin(), packets.end());
  return f;
}

// The sample texture, each row as runs of equal texels and raw packets.
std::vector<std::uint8_t> sample_packets() {
  const indexed_images::Image image = samples::sample_tga_image();
  std::vector<std::uint8_t> out;
  for (int y = 0; y < 256; ++y) {
    const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(y) * 256];
    for (int x = 0; x < 256;) {
      int n = 1;
      while (x + n < 256 && n < 128 && row[x + n] == row[x]) ++n;
      if (n > 1) {
        out.insert(out.end(), {static_cast<std::uint8_t>(0x80 | (n - 1)), row[x]});
      } else {
        out.insert(out.end(), {0, row[x]});
      }
      x += n;
    }
  }
  return out;
}

class TgaFile {
 public:
  explicit TgaFile(const std::vector<std::uint8_t>& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("mode13-bench-" + std::to_string(::getpid()) + ".tga")) {
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~TgaFile() { std::filesystem::remove(path_); }
  std::string name() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

void load_repeatedly(benchmark::State& state, const TgaFile& file, std::int64_t packets) {
  bench::Fixture<> f;
  support::Palette palette{};
  for (auto _ : state) {
    support::BlockAddress texture = gyrate4::tga::load_tga(f.run, file.name(), palette);
    benchmark::DoNotOptimize(texture);
    support::free_block(f.run, texture);
  }
  state.SetItemsProcessed(state.iterations() * packets);
}

void BM_LoadTgaRunLengthSample(benchmark::State& state) {
  const std::vector<std::uint8_t> packets = sample_packets();
  const TgaFile file(run_length_tga(256, 256, packets));
  load_repeatedly(state, file, static_cast<std::int64_t>(packets.size() / 2));
}
BENCHMARK(BM_LoadTgaRunLengthSample)->Unit(benchmark::kMicrosecond);

void BM_LoadTgaDeclaring65535Squared(benchmark::State& state) {
  constexpr std::size_t kPackets = 4 << 20;  // 8 MiB: 4 Mi runs of 128 pixels
  std::vector<std::uint8_t> packets(2 * kPackets);
  for (std::size_t i = 0; i < kPackets; ++i) {
    packets[2 * i] = 0xFF;
    packets[2 * i + 1] = static_cast<std::uint8_t>(i);
  }
  const TgaFile file(run_length_tga(65535, 65535, packets));
  load_repeatedly(state, file, kPackets);
}
BENCHMARK(BM_LoadTgaDeclaring65535Squared)->Unit(benchmark::kMillisecond);

}  // namespace
