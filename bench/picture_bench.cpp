// The picture tool's own stages on a phone-sized photo (4032x3024): scaling
// it to the 320x200 screen in linear light, then reducing the result to 255
// colours, with and without dithering. (Decoding the file is stb_image's.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "tools/picture/decode.h"
#include "tools/picture/placement.h"
#include "tools/picture/quantise.h"
#include "tools/picture/resample.h"

namespace {

// Smooth colour fields with fine ripples over them: tens of thousands of
// colours once scaled, as in a photo.
const picture::DecodedPicture& photo() {
  static const picture::DecodedPicture p = [] {
    picture::DecodedPicture d{4032, 3024, 3, {}};
    d.pixels.resize(static_cast<std::size_t>(d.width) * d.height * 3);
    std::size_t i = 0;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        double u = x / 4032.0, v = y / 3024.0;
        double ripple = 12 * std::sin(x * 0.05) * std::sin(y * 0.07);
        double r = 128 + 100 * std::sin(3.1 * u + 1.3 * v) + ripple;
        double g = 128 + 90 * std::sin(2.3 * v - 1.7 * u + 1) - ripple;
        double b = 128 + 110 * std::sin(4.2 * u * v + 2);
        for (double c : {r, g, b}) d.pixels[i++] = static_cast<std::uint8_t>(std::clamp(c, 0.0, 255.0));
      }
    return d;
  }();
  return p;
}

const picture::RgbImage& screen_photo() {
  static const picture::RgbImage image =
      picture::resample(photo(), picture::place(4032, 3024, 320, 200, picture::Framing::kFill)).image;
  return image;
}

void BM_PictureScalePhotoToScreen(benchmark::State& bench) {
  const auto& source = photo();
  picture::Placement placement = picture::place(source.width, source.height, 320, 200, picture::Framing::kFill);
  for (auto _ : bench) benchmark::DoNotOptimize(picture::resample(source, placement));
}
BENCHMARK(BM_PictureScalePhotoToScreen)->Unit(benchmark::kMillisecond);

void BM_PictureQuantiseScreen(benchmark::State& bench) {
  const auto& image = screen_photo();
  const bool dither = bench.range(0) != 0;
  for (auto _ : bench) benchmark::DoNotOptimize(picture::quantise(image, 255, dither));
}
BENCHMARK(BM_PictureQuantiseScreen)->ArgName("dither")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
