// What the JPEG guard's walk over a file costs beside decoding it: a
// phone-sized photo (4032x3024) encoded by libjpeg-turbo as a baseline and
// as a progressive JPEG. The walk decodes every scan's Huffman codes once,
// to count the blocks (jpeg_scan_data.h); the decode does that and all the
// rest.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/picture/decode.h"
#include "tools/picture/jpeg_guard.h"

namespace {

// Smooth colour fields with fine ripples, as in a photo; encoded at
// quality 90, 4:2:0.
std::vector<std::uint8_t> photo_jpeg(bool progressive) {
  const int width = 4032, height = 3024;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double ripple = 12 * std::sin(x * 0.05) * std::sin(y * 0.07);
      for (double c : {128 + 100 * std::sin(0.0008 * x + 0.0004 * y) + ripple,
                       128 + 90 * std::sin(0.0007 * y - 0.0004 * x + 1) - ripple,
                       128 + 110 * std::sin(0.000001 * x * y + 2)})
        rgb[i++] = static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
    }
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 90,
              progressive ? TJFLAG_PROGRESSIVE : 0);
  std::vector<std::uint8_t> file(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return file;
}

const std::vector<std::uint8_t>& photo(bool progressive) {
  static const std::vector<std::uint8_t> baseline = photo_jpeg(false), stepwise = photo_jpeg(true);
  return progressive ? stepwise : baseline;
}

void BM_JpegGuardWalk(benchmark::State& bench) {
  const std::vector<std::uint8_t>& file = photo(bench.range(0) != 0);
  for (auto _ : bench) benchmark::DoNotOptimize(picture::jpeg_damage(file));
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * file.size()));
}
BENCHMARK(BM_JpegGuardWalk)->ArgName("progressive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole decode, for the ratio (the walk is part of it).
void BM_JpegDecodeWhole(benchmark::State& bench) {
  const std::vector<std::uint8_t>& file = photo(bench.range(0) != 0);
  for (auto _ : bench) benchmark::DoNotOptimize(picture::decode_picture(file));
}
BENCHMARK(BM_JpegDecodeWhole)->ArgName("progressive")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
