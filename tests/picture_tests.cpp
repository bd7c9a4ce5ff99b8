#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "display/dac_colour.h"
#include "programs/gyrate4/tga.h"
#include "recording/image_files.h"
#include "support/memblock.h"
#include "support/pcx.h"
#include "jpeg_rescan.h"
#include "test_support.h"
#include "tool_runs.h"
#include "tools/picture/decode.h"
#include "tools/picture/picture.h"
#include "tools/picture/placement.h"
#include "tools/picture/resample.h"
#include "tools/samples/samples_lib.h"

namespace {

namespace fs = std::filesystem;
using picture::Framing;
using picture::OutputFormat;
using picture::Rgb;

constexpr Rgb kWhite{255, 255, 255};

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const fs::path& path) {
  auto bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

bool have_imagemagick() { return testing_support::have_command("convert"); }

// A picture drawn here, 8-bit RGB.
struct Drawing {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Drawing(int w, int h, Rgb fill) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, fill);
  }
  void set(int x, int y, Rgb c) {
    std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
    rgb[i] = c.r, rgb[i + 1] = c.g, rgb[i + 2] = c.b;
  }
  Rgb at(int x, int y) const {
    std::size_t i = 3 * (static_cast<std::size_t>(y) * width + x);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// n distinct colours, scattered over the cube.
std::vector<Rgb> distinct_colours(int n) {
  std::vector<Rgb> colours;
  std::set<std::uint32_t> seen;
  std::uint32_t state = 12345;
  while (static_cast<int>(colours.size()) < n) {
    state = state * 1664525u + 1013904223u;
    Rgb c{static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
          static_cast<std::uint8_t>(state >> 8)};
    if (seen.insert(picture::colour_key(c)).second) colours.push_back(c);
  }
  return colours;
}

// A picture made of exactly the colours given, every one used.
Drawing patchwork(int w, int h, const std::vector<Rgb>& colours) {
  Drawing d(w, h, kWhite);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      d.set(x, y, colours[static_cast<std::size_t>(x / 4 + (y / 4) * (w / 4)) % colours.size()]);
  return d;
}

// What the programs' own loaders make of an output file.
struct Loaded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> index;         // width x height
  std::array<std::uint8_t, 768> file{};    // the file's 8-bit palette, red, green, blue
  support::Palette dac{};                  // the loader's 6-bit palette

  // Throws (and so fails the test) outside the picture or when nothing loaded.
  std::uint8_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) throw std::out_of_range("pixel outside the output");
    return index.at(static_cast<std::size_t>(y) * width + x);
  }
  Rgb file_colour(int x, int y) const {
    int k = at(x, y);
    return {file[3 * k], file[3 * k + 1], file[3 * k + 2]};
  }
  // The colour the screen shows for pixel (x, y).
  Rgb shown(int x, int y) const {
    int k = at(x, y);
    return {display::dac_to_8bit(dac[3 * k]), display::dac_to_8bit(dac[3 * k + 1]), display::dac_to_8bit(dac[3 * k + 2])};
  }
};

class PictureTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    previous_dir_ = fs::current_path();
    fs::current_path(scratch());
  }
  void TearDown() override {
    fs::current_path(previous_dir_);
    MachineTest::TearDown();
  }

  // Runs ImageMagick's convert in the scratch folder.
  void magick(const std::string& args) {
    ASSERT_EQ(testing_support::run_shell("convert " + args), 0) << "convert " << args;
  }

  // "convert SOURCE ARGS", ARGS ending in the file to write: that file's bytes.
  std::vector<std::uint8_t> magick_file(const std::string& source, const std::string& args) {
    magick(source + " " + args);
    return read_bytes(args.substr(args.rfind(' ') + 1));
  }

  std::vector<std::uint8_t> png_of(const Drawing& d, const std::string& name = "drawn.png") {
    recording::write_rgb_png(name, d.width, d.height, d.rgb);
    return read_bytes(name);
  }

  // Converts input, expecting success.
  std::vector<std::uint8_t> convert(const std::vector<std::uint8_t>& input, picture::Options options,
                                    picture::Conversion* report = nullptr) {
    picture::Conversion c = picture::convert(input, options);
    EXPECT_EQ(c.error, "");
    if (report) *report = c;
    return c.file;
  }

  // Loads an output through support::load_pcx or gyrate4::tga::load_tga, and checks
  // what every output must be: loaded, and entry 0 black.
  Loaded load(const std::vector<std::uint8_t>& file, OutputFormat format) {
    Loaded out;
    if (format == OutputFormat::kPcx) {
      auto path = write_file("out.pcx", file).string();
      support::BlockAddress block = support::load_pcx(run(), path, out.dac);
      EXPECT_EQ(support::pcx_status(run()), support::kPcxLoaded);
      if (block.is_nil()) return out;
      out.width = (file[8] | file[9] << 8) + 1;
      out.height = (file[10] | file[11] << 8) + 1;
      const std::uint8_t* p = support::block_bytes(run(), block, support::kPictureBytes);
      for (int y = 0; y < out.height; ++y)
        out.index.insert(out.index.end(), p + 320 * y, p + 320 * y + out.width);
      std::copy(file.end() - 768, file.end(), out.file.begin());
      support::free_block(run(), block);
    } else {
      auto path = write_file("out.tga", file).string();
      support::BlockAddress block = gyrate4::tga::load_tga(run(), path, out.dac);
      EXPECT_FALSE(block.is_nil());
      if (block.is_nil()) return out;
      out.width = out.height = 256;
      const std::uint8_t* p = support::block_bytes(run(), block, gyrate4::tga::kTextureBytes);
      out.index.assign(p, p + gyrate4::tga::kTextureBytes);
      for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c) out.file[3 * k + c] = file[18 + 3 * k + 2 - c];
      support::free_block(run(), block);
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(out.file[c], 0) << "entry 0 is not black in the file";
      EXPECT_EQ(out.dac[c], 0) << "entry 0 is not black on the screen";
    }
    return out;
  }

 private:
  fs::path previous_dir_;
};

std::string name_of(OutputFormat f) { return f == OutputFormat::kPcx ? "pcx" : "tga"; }
std::string name_of(Framing f) { return f == Framing::kFill ? "fill" : "fit"; }

// --- Where the picture goes ------------------------------------------------------

TEST(PicturePlacementTest, ScreenAndTextureShapesFillTheirOutputWhole) {
  struct Case {
    int source_width, source_height, width, height;
  };
  // A 4:3 photo on the 320x200 screen, a 5:6 one on the 256x256 texture, and
  // the same at other sizes: nothing cropped, nothing letterboxed.
  for (Case c : {Case{1600, 1200, 320, 200}, Case{640, 480, 320, 200}, Case{1000, 1200, 256, 256},
                 Case{250, 300, 256, 256}, Case{400, 600, 160, 200}}) {
    for (Framing framing : {Framing::kFill, Framing::kFit}) {
      picture::Placement p = picture::place(c.source_width, c.source_height, c.width, c.height, framing);
      std::string what = std::to_string(c.source_width) + "x" + std::to_string(c.source_height) +
                         " " + name_of(framing);
      EXPECT_EQ(p.x, 0) << what;
      EXPECT_EQ(p.y, 0) << what;
      EXPECT_EQ(p.width, c.width) << what;
      EXPECT_EQ(p.height, c.height) << what;
      EXPECT_DOUBLE_EQ(p.left, 0) << what;
      EXPECT_DOUBLE_EQ(p.top, 0) << what;
      EXPECT_DOUBLE_EQ(p.right, 1) << what;
      EXPECT_DOUBLE_EQ(p.bottom, 1) << what;
      EXPECT_FALSE(p.pixel_for_pixel) << what;
    }
  }
}

TEST(PicturePlacementTest, AScreenSizedSourceIsAScreenOfTallPixels) {
  // Taken pixel for pixel as a PCX...
  EXPECT_TRUE(picture::place(320, 200, 320, 200, Framing::kFill).pixel_for_pixel);
  EXPECT_TRUE(picture::place(256, 256, 256, 256, Framing::kFit).pixel_for_pixel);
  // ...and as 4:3 for the texture, which shows 5:6 of it: 0.625 of its width.
  picture::Placement p = picture::place(320, 200, 256, 256, Framing::kFill);
  EXPECT_FALSE(p.pixel_for_pixel);
  EXPECT_DOUBLE_EQ(p.right - p.left, 0.625);
  EXPECT_DOUBLE_EQ(p.left, 0.1875);
  EXPECT_DOUBLE_EQ(p.bottom - p.top, 1);
  // A 16:9 frame letterboxed on the screen: 320 x 150 (150 rows of 1.2 are 180 = 320 * 9 / 16).
  p = picture::place(1920, 1080, 320, 200, Framing::kFit);
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 150);
  EXPECT_EQ(p.y, 25);
}

// --- Outputs the programs load, with the shape they show -------------------------------

struct CircleCase {
  OutputFormat format;
  Framing framing;
  bool wide;  // 900x400, else 400x900
};

void PrintTo(const CircleCase& c, std::ostream* os) {
  *os << name_of(c.format) << " " << name_of(c.framing) << (c.wide ? " wide" : " tall");
}

class PictureCircleTest : public PictureTest, public ::testing::WithParamInterface<CircleCase> {};

// Three discs on white: one at the centre, two beside it along the long side.
struct Disc {
  double x, y, radius;
  Rgb colour;
};

std::vector<Disc> discs(int w, int h) {
  bool wide = w > h;
  double cx = w / 2.0, cy = h / 2.0;
  double dx = wide ? 110 : 0, dy = wide ? 0 : 110;
  return {{cx, cy, 40, {255, 0, 0}}, {cx - dx, cy - dy, 25, {0, 150, 0}}, {cx + dx, cy + dy, 25, {0, 0, 255}}};
}

Drawing draw_discs(int w, int h) {
  Drawing d(w, h, kWhite);
  for (const Disc& disc : discs(w, h))
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double ex = x + 0.5 - disc.x, ey = y + 0.5 - disc.y;
        if (ex * ex + ey * ey <= disc.radius * disc.radius) d.set(x, y, disc.colour);
      }
  return d;
}

// How much of colour c pixel p holds, 0 (white) to 1 (c): dithering and
// smooth edges keep the sum of this over a stretch of pixels.
double share_of(Rgb p, Rgb c) {
  double num = 0, den = 0;
  for (auto [pv, cv] : {std::pair{p.r, c.r}, std::pair{p.g, c.g}, std::pair{p.b, c.b}}) {
    num += (pv - 255.0) * (cv - 255.0);
    den += (cv - 255.0) * (cv - 255.0);
  }
  return std::clamp(num / den, 0.0, 1.0);
}

TEST_P(PictureCircleTest, CirclesStayRoundAndInPlaceOnTheScreensTallPixels) {
  const CircleCase c = GetParam();
  const int sw = c.wide ? 900 : 400, sh = c.wide ? 400 : 900;
  picture::Options options;
  options.format = c.format;
  options.framing = c.framing;
  Loaded out = load(convert(png_of(draw_discs(sw, sh)), options), c.format);
  ASSERT_EQ(out.width, c.format == OutputFormat::kPcx ? 320 : 256);
  ASSERT_EQ(out.height, c.format == OutputFormat::kPcx ? 200 : 256);

  // Output pixels per source pixel across (k) and down (k / 1.2): the
  // larger scale fills, the smaller fits.
  const double across = static_cast<double>(out.width) / sw;
  const double down = 1.2 * out.height / sh;
  const double k = c.framing == Framing::kFill ? std::max(across, down) : std::min(across, down);
  auto out_x = [&](double x) { return out.width / 2.0 + (x - sw / 2.0) * k; };
  auto out_y = [&](double y) { return out.height / 2.0 + (y - sh / 2.0) * k / 1.2; };

  for (const Disc& disc : discs(sw, sh)) {
    const double cx = out_x(disc.x), cy = out_y(disc.y);
    const double rx = disc.radius * k, ry = disc.radius * k / 1.2;
    const int row = static_cast<int>(cy), column = static_cast<int>(cx);
    // The chords through the centre, each the mean of three rows or columns.
    double width = 0, height = 0, mass = 0, mx = 0, my = 0;
    for (int d = -1; d <= 1; ++d) {
      for (int x = static_cast<int>(cx - rx - 2); x <= static_cast<int>(cx + rx + 2); ++x) {
        double s = share_of(out.shown(x, row + d), disc.colour);
        width += s / 3, mass += s, mx += s * (x + 0.5);
      }
      for (int y = static_cast<int>(cy - ry - 2); y <= static_cast<int>(cy + ry + 2); ++y) {
        double s = share_of(out.shown(column + d, y), disc.colour);
        height += s / 3, my += s * (y + 0.5);
      }
    }
    const std::string what = name_of(c.format) + " " + name_of(c.framing) + (c.wide ? " wide" : " tall") +
                             ", disc at " + std::to_string(disc.x) + "," + std::to_string(disc.y);
    EXPECT_NEAR(width, 2 * rx, 1.0) << what;
    EXPECT_NEAR(height, 2 * ry, 1.0) << what;
    EXPECT_NEAR(mx / mass, cx, 1.0) << what;
    EXPECT_NEAR(my / (3 * height), cy, 1.0) << what;
  }

  // Entry 0 is exactly what lies outside the picture: the bars of --fit.
  const double picture_rows = c.framing == Framing::kFit && c.wide ? sh * k / 1.2 : out.height;
  const double picture_columns = c.framing == Framing::kFit && !c.wide ? sw * k : out.width;
  int bar_rows = 0, bar_columns = 0;
  for (int y = 0; y < out.height; ++y) {
    int zeros = 0;
    for (int x = 0; x < out.width; ++x) zeros += out.at(x, y) == 0;
    bar_rows += zeros == out.width;
  }
  for (int x = 0; x < out.width; ++x) {
    int zeros = 0;
    for (int y = 0; y < out.height; ++y) zeros += out.at(x, y) == 0;
    bar_columns += zeros == out.height;
  }
  EXPECT_NEAR(bar_rows, out.height - picture_rows, 1.0);
  EXPECT_NEAR(bar_columns, out.width - picture_columns, 1.0);
  int zeros = static_cast<int>(std::count(out.index.begin(), out.index.end(), 0));
  EXPECT_EQ(zeros, bar_rows * out.width + bar_columns * out.height - bar_rows * bar_columns)
      << "entry 0 inside the picture";
  if (bar_rows > 0) {
    EXPECT_EQ(out.at(0, 0), 0);
    EXPECT_EQ(out.at(0, out.height - 1), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PictureCircleTest,
    ::testing::Values(CircleCase{OutputFormat::kPcx, Framing::kFill, true},
                      CircleCase{OutputFormat::kPcx, Framing::kFill, false},
                      CircleCase{OutputFormat::kPcx, Framing::kFit, true},
                      CircleCase{OutputFormat::kPcx, Framing::kFit, false},
                      CircleCase{OutputFormat::kTga, Framing::kFill, true},
                      CircleCase{OutputFormat::kTga, Framing::kFill, false},
                      CircleCase{OutputFormat::kTga, Framing::kFit, true},
                      CircleCase{OutputFormat::kTga, Framing::kFit, false}),
    [](const auto& info) {
      return name_of(info.param.format) + "_" + name_of(info.param.framing) + (info.param.wide ? "_wide" : "_tall");
    });

TEST_F(PictureTest, TinyPicturesGoIntoEveryOutputShape) {
  // One source pixel stretched over many output pixels, and slivers of a
  // source squeezed into strips: every output is whole, loads, and shows
  // the picture's colour at its centre.
  struct Shape {
    OutputFormat format;
    picture::Size size;
  };
  const Shape shapes[] = {{OutputFormat::kPcx, {1, 1}}, {OutputFormat::kPcx, {1, 3}},
                          {OutputFormat::kPcx, {3, 1}}, {OutputFormat::kPcx, {7, 7}},
                          {OutputFormat::kPcx, {7, 3}}, {OutputFormat::kPcx, {320, 200}},
                          {OutputFormat::kTga, {256, 256}}};
  for (int w = 1; w <= 4; ++w)
    for (int h = 1; h <= 4; ++h)
      for (Shape shape : shapes)
        for (Framing framing : {Framing::kFill, Framing::kFit}) {
          picture::Options options;
          options.format = shape.format;
          options.size = shape.size;
          options.framing = framing;
          Loaded out = load(convert(png_of(Drawing(w, h, {40, 90, 200})), options), shape.format);
          EXPECT_EQ(out.width, shape.size.width);
          EXPECT_EQ(out.height, shape.size.height);
          EXPECT_EQ(out.file_colour(out.width / 2, out.height / 2), (Rgb{40, 90, 200}))
              << w << "x" << h << " into " << shape.size.width << "x" << shape.size.height << " "
              << name_of(framing);
        }
}

TEST_F(PictureTest, PcxRowsOfOddWidthArePaddedToAnEvenLength) {
  for (int width : {203, 1, 320}) {
    const indexed_images::Image image = samples::sunset(width, 151);
    const std::vector<std::uint8_t> pcx = indexed_images::encode_pcx(image);
    EXPECT_EQ(pcx[66] | pcx[67] << 8, width + width % 2) << width;
    Loaded out = load(pcx, OutputFormat::kPcx);
    ASSERT_EQ(out.width, width);
    EXPECT_EQ(out.index, image.pixels) << width;
  }
}

// --- Colours ----------------------------------------------------------------------------

TEST_F(PictureTest, PicturesOfAtMost255ColoursComeOutExactly) {
  struct Case {
    int width, height, colours;
    OutputFormat format;
    bool exact;
  };
  for (Case c : {Case{320, 200, 255, OutputFormat::kPcx, true}, Case{256, 256, 255, OutputFormat::kTga, true},
                 Case{160, 100, 17, OutputFormat::kPcx, true}, Case{320, 200, 1, OutputFormat::kPcx, true},
                 Case{320, 200, 256, OutputFormat::kPcx, false}}) {
    const std::string what = std::to_string(c.colours) + " colours, " + name_of(c.format);
    Drawing source = patchwork(c.width, c.height, distinct_colours(c.colours));
    picture::Options options;
    options.format = c.format;
    options.size = {c.width, c.height};
    picture::Conversion report;
    Loaded out = load(convert(png_of(source), options, &report), c.format);
    EXPECT_EQ(report.exact, c.exact) << what;
    EXPECT_EQ(report.colours, std::min(c.colours, 255)) << what;
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) wrong += out.file_colour(x, y) != source.at(x, y);
    if (c.exact)
      EXPECT_EQ(wrong, 0) << what;
    else
      EXPECT_GT(wrong, 0) << what;  // one colour had to give way
  }
}

TEST_F(PictureTest, AScaledPictureOfFewColoursKeepsEveryScaledColour) {
  // Four wide stripes: scaling blends only a few columns at each border.
  Drawing source(640, 480, kWhite);
  const Rgb stripes[] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 20}};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) source.set(x, y, stripes[x / 160]);
  std::vector<std::uint8_t> png = png_of(source);
  picture::DecodeResult decoded = picture::decode_picture(png);
  ASSERT_EQ(decoded.error, "");
  picture::ResampleResult scaled =
      picture::resample(decoded.picture, picture::place(640, 480, 320, 200, Framing::kFill));
  ASSERT_EQ(scaled.error, "");

  picture::Conversion report;
  Loaded out = load(convert(png, {}, &report), OutputFormat::kPcx);
  EXPECT_TRUE(report.exact);
  EXPECT_GT(report.colours, 4);  // the blends are there...
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(out.file_colour(x, y), scaled.image.at(static_cast<std::size_t>(y) * 320 + x)) << x << "," << y;
}

TEST_F(PictureTest, DitheringShowsTheShadesBetweenTheScreensColours) {
  // Red across, blue down: 51200 colours where the screen gets 255.
  Drawing source(320, 200, kWhite);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      source.set(x, y, {static_cast<std::uint8_t>(x * 255 / 319), 96, static_cast<std::uint8_t>(y * 255 / 199)});
  std::vector<std::uint8_t> png = png_of(source);
  // The mean error of 8x8 block averages: what the eye sees from afar.
  auto block_error = [&](const Loaded& out) {
    double total = 0;
    int blocks = 0;
    for (int by = 0; by < 200; by += 8)
      for (int bx = 0; bx < 320; bx += 8, ++blocks) {
        double d[3] = {0, 0, 0};
        for (int y = by; y < by + 8; ++y)
          for (int x = bx; x < bx + 8; ++x) {
            Rgb s = out.shown(x, y), o = source.at(x, y);
            d[0] += s.r - o.r, d[1] += s.g - o.g, d[2] += s.b - o.b;
          }
        total += (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2])) / (3 * 64);
      }
    return total / blocks;
  };
  picture::Options plain;
  plain.dither = false;
  Loaded nearest = load(convert(png, plain), OutputFormat::kPcx);
  Loaded dithered = load(convert(png, {}), OutputFormat::kPcx);
  double without = block_error(nearest), with = block_error(dithered);
  EXPECT_LT(with, without / 2) << "block error " << with << " dithered, " << without << " without";
  EXPECT_NE(nearest.index, dithered.index);
}

// --- Real pictures nobody here drew --------------------------------------------------

TEST_F(PictureTest, ImageMagicksPicturesBecomeFilesEveryProgramLoads) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  for (const char* name : {"logo", "rose", "wizard", "granite"}) {
    std::vector<std::uint8_t> png = magick_file(std::string(name) + ":", std::string(name) + ".png");
    for (OutputFormat format : {OutputFormat::kPcx, OutputFormat::kTga})
      for (bool dither : {true, false}) {
        picture::Options options;
        options.format = format;
        options.dither = dither;
        picture::Conversion report;
        Loaded out = load(convert(png, options, &report), format);
        EXPECT_EQ(out.width, format == OutputFormat::kPcx ? 320 : 256) << name;
        EXPECT_GE(report.colours, 2) << name;
        EXPECT_LE(report.colours, 255) << name;
        // --fill: the picture covers all of it, without entry 0.
        EXPECT_EQ(std::count(out.index.begin(), out.index.end(), 0), 0) << name;
        // Entries past those the picture uses stay black.
        for (int k = report.colours + 1; k < 256; ++k)
          EXPECT_EQ(out.file[3 * k] | out.file[3 * k + 1] | out.file[3 * k + 2], 0) << name << " entry " << k;
      }
  }
}

TEST_F(PictureTest, RealPicturesOfAtMost255ColoursSurviveTheRoundTrip) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  struct Case {
    const char* source;
    const char* size;
    int colours;
    OutputFormat format;
  };
  for (Case c : {Case{"rose:", "320x200", 200, OutputFormat::kPcx}, Case{"wizard:", "320x200", 255, OutputFormat::kPcx},
                 Case{"granite:", "256x256", 255, OutputFormat::kTga}, Case{"logo:", "256x256", 64, OutputFormat::kTga}}) {
    const std::string what = std::string(c.source) + " " + c.size;
    magick(std::string(c.source) + " -resize " + c.size + "! +dither -colors " + std::to_string(c.colours) +
           " PNG24:source.png");
    std::vector<std::uint8_t> png = read_bytes("source.png");
    picture::DecodeResult source = picture::decode_picture(png);
    ASSERT_EQ(source.error, "") << what;
    picture::Options options;
    options.format = c.format;
    picture::Conversion report;
    Loaded out = load(convert(png, options, &report), c.format);
    EXPECT_TRUE(report.exact) << what;
    int wrong = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const std::uint8_t* p = &source.picture.pixels[3 * (static_cast<std::size_t>(y) * out.width + x)];
        wrong += out.file_colour(x, y) != Rgb{p[0], p[1], p[2]};
      }
    EXPECT_EQ(wrong, 0) << what;
  }
}

TEST_F(PictureTest, EveryFormatReadsTheSamePicture) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // 200 colours, so that the GIF holds them all.
  magick("rose: -resize 200x150! +dither -colors 200 PNG24:rose.png");
  const std::vector<std::uint8_t> expected = convert(read_bytes("rose.png"), {});
  // ImageMagick 6 writes a TGA's rows top first but marks them bottom first
  // unless told the orientation.
  for (const char* args : {"rose.bmp", "-orient TopLeft rose.tga", "rose.psd", "rose.gif", "-depth 16 rose16.png"})
    EXPECT_EQ(convert(magick_file("rose.png", args), {}), expected) << args;
  // JPEG is lossy: the same picture, near enough, baseline or progressive
  // (whose Huffman tables come between its scans).
  Loaded png = load(expected, OutputFormat::kPcx);
  for (const char* args : {"-quality 95 rose.jpg", "-quality 95 -interlace Plane progressive.jpg"}) {
    Loaded jpeg = load(convert(magick_file("rose.png", args), {}), OutputFormat::kPcx);
    double difference = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        Rgb a = png.shown(x, y), b = jpeg.shown(x, y);
        difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
    EXPECT_LT(difference / (3 * 64000), 12) << args;
  }
}

// A JPEG far larger than the output is decoded reduced, baseline,
// progressive or a scan a component, to the picture the whole decode gives:
// the same part of the photo, resampled, within a level or so. The same
// coefficients in other scans decode reduced to the very same pixels. A
// cut-short one is refused as the whole decode refuses it.
TEST_F(PictureTest, LargeJpegsDecodeReducedToTheSamePicture) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  using testing_support::JpegScans;
  using testing_support::rescanned_jpeg;
  magick("rose: -resize 2400x1800! -quality 92 rose.png");
  const std::vector<std::uint8_t> baseline = magick_file("rose.png", "-quality 92 baseline.jpg");
  const std::vector<std::uint8_t> subsampled = magick_file("rose.png", "-quality 92 -sampling-factor 2x2 subsampled.jpg");
  const struct {
    const char* name;
    std::vector<std::uint8_t> jpeg;
    OutputFormat format;
    int decoded_width;  // 2400: whole
  } cases[] = {
      {"baseline", baseline, OutputFormat::kPcx, 1200},
      {"baseline to a texture", baseline, OutputFormat::kTga, 1200},
      {"grey", magick_file("rose.png", "-quality 92 -colorspace Gray grey.jpg"), OutputFormat::kPcx, 1200},
      {"full colour", magick_file("rose.png", "-quality 92 -sampling-factor 1x1 full-colour.jpg"), OutputFormat::kPcx, 1200},
      {"progressive", magick_file("rose.png", "-quality 92 -interlace Plane progressive.jpg"), OutputFormat::kPcx, 1200},
      {"progressive, subsampled", magick_file("rose.png", "-quality 92 -sampling-factor 2x2 -interlace Plane p2x2.jpg"),
       OutputFormat::kPcx, 1200},
      {"a scan a component", rescanned_jpeg(baseline, JpegScans::kScanPerComponent), OutputFormat::kPcx, 1200},
      {"a scan a component, subsampled", rescanned_jpeg(subsampled, JpegScans::kScanPerComponent), OutputFormat::kTga,
       1200},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.jpeg.empty()) << c.name;
    const picture::Size size = c.format == OutputFormat::kTga ? picture::kTextureSize : picture::kScreenSize;
    picture::DecodeResult reduced = picture::decode_picture(c.jpeg, {}, {size.width, size.height});
    picture::DecodeResult whole = picture::decode_picture(c.jpeg);
    ASSERT_EQ(reduced.error, "") << c.name;
    ASSERT_EQ(whole.error, "") << c.name;
    EXPECT_EQ(reduced.picture.width, c.decoded_width) << c.name;
    EXPECT_EQ(reduced.picture.photo_width, 2400) << c.name;
    EXPECT_EQ(reduced.picture.photo_height, 1800) << c.name;
    const picture::Placement placement =
        picture::place(2400, 1800, size.width, size.height, picture::Framing::kFill);
    const picture::RgbImage a = picture::resample(reduced.picture, placement).image;
    const picture::RgbImage b = picture::resample(whole.picture, placement).image;
    ASSERT_EQ(a.rgb.size(), b.rgb.size()) << c.name;
    double squared = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) squared += std::pow(double(a.rgb[i]) - b.rgb[i], 2);
    EXPECT_LT(squared / double(a.rgb.size()), 2.0) << c.name;  // a level and a half, root mean square
  }
  for (const auto& [name, original] : {std::pair{"baseline", baseline}, std::pair{"subsampled", subsampled}}) {
    const picture::DecodedPicture expected = picture::decode_picture(original, {}, {320, 200}).picture;
    for (JpegScans scans : {JpegScans::kProgressive, JpegScans::kScanPerComponent}) {
      const picture::DecodeResult again = picture::decode_picture(rescanned_jpeg(original, scans), {}, {320, 200});
      ASSERT_EQ(again.error, "") << name;
      EXPECT_EQ(again.picture.width, expected.width) << name;
      EXPECT_EQ(again.picture.pixels, expected.pixels) << name << (scans == JpegScans::kProgressive ? ", progressive" : ", a scan a component");
    }
  }
  const std::vector<std::uint8_t> cut(baseline.begin(), baseline.begin() + baseline.size() / 2);
  const std::string refused = picture::decode_picture(cut).error;
  EXPECT_NE(refused, "");
  EXPECT_EQ(picture::convert(cut, {}).error, refused);
  const std::vector<std::uint8_t> progressive = read_bytes("progressive.jpg");
  const std::vector<std::uint8_t> cut_progressive(progressive.begin(), progressive.begin() + progressive.size() / 2);
  const std::string refused_progressive = picture::decode_picture(cut_progressive).error;
  EXPECT_NE(refused_progressive, "");
  EXPECT_EQ(picture::convert(cut_progressive, {}).error, refused_progressive);
}

// A reduced decode that holds every block's coefficients (a progressive
// JPEG, or one of a scan a component) counts them, with its output, against
// the memory before it decodes, and is refused with the line the whole
// decode gives past it; one that does not (a baseline JPEG in one scan)
// needs its output alone. A baseline or progressive one needs far less
// than the whole decode.
TEST_F(PictureTest, ReducedJpegsCountTheirCoefficientsAgainstTheMemory) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  magick("rose: -resize 2400x1800! -quality 92 rose.png");
  // 4:4:4, 300x225 blocks of each colour: 25.9 MB of coefficients and a
  // 1200x900 output, 3.2 MB.
  const std::vector<std::uint8_t> baseline = magick_file("rose.png", "-quality 92 -sampling-factor 1x1 baseline.jpg");
  const std::vector<std::uint8_t> progressive =
      magick_file("rose.png", "-quality 92 -sampling-factor 1x1 -interlace Plane progressive.jpg");
  const std::vector<std::uint8_t> scans =
      testing_support::rescanned_jpeg(baseline, testing_support::JpegScans::kScanPerComponent);
  const auto limits = [](std::size_t mebibytes) {
    return picture::DecodeLimits{picture::kMaxSide, picture::kMaxPixels, mebibytes << 20};
  };
  const auto refusal = [](const std::vector<std::uint8_t>& file, std::size_t mebibytes) {
    return "decoding it needs more than " + std::to_string(((mebibytes << 20) - file.size()) >> 20) +
           " MiB of memory (2400x1800 pixels)";
  };
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& file;
    std::size_t mebibytes;
    std::string error;  // "": decodes reduced
    bool whole_refused = false;
  } cases[] = {
      {"baseline in 8 MiB", baseline, 8, "", true},
      {"progressive in 8 MiB", progressive, 8, refusal(progressive, 8)},
      {"progressive in 28 MiB", progressive, 28, refusal(progressive, 28)},
      {"progressive in 40 MiB", progressive, 40, "", true},
      {"a scan a component in 28 MiB", scans, 28, refusal(scans, 28)},
      {"a scan a component in 40 MiB", scans, 40, ""},
  };
  for (const auto& c : cases) {
    const picture::DecodeResult reduced = picture::decode_picture(c.file, limits(c.mebibytes), {320, 200});
    EXPECT_EQ(reduced.error, c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(reduced.picture.width, 1200) << c.name;
    }
    if (c.whole_refused) {
      EXPECT_EQ(picture::decode_picture(c.file, limits(c.mebibytes)).error, refusal(c.file, c.mebibytes)) << c.name;
    }
  }
}

TEST_F(PictureTest, EmptyDataChunksOfAPngAreNothing) {
  // PNG allows IDAT chunks of no bytes; one before the data must neither
  // stop the decoder nor change the picture.
  const std::vector<std::uint8_t> png = png_of(patchwork(40, 30, distinct_colours(12)));
  const std::size_t after_header = 8 + 25;  // signature, IHDR
  std::vector<std::uint8_t> with_empty(png.begin(), png.begin() + after_header);
  with_empty.insert(with_empty.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});
  with_empty.insert(with_empty.end(), png.begin() + after_header, png.end());
  EXPECT_EQ(convert(with_empty, {}), convert(png, {}));
}

TEST_F(PictureTest, GreyTransparentAndAnimatedPictures) {
  if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // Grey: every colour stays grey.
  Loaded grey = load(convert(magick_file("granite:", "-resize 320x200! -colorspace Gray grey.png"), {}), OutputFormat::kPcx);
  for (int k = 1; k < 256; ++k)
    EXPECT_TRUE(grey.file[3 * k] == grey.file[3 * k + 1] && grey.file[3 * k + 1] == grey.file[3 * k + 2]) << k;

  // Transparent on the right: black there, but not entry 0, which is for
  // what lies outside the picture.
  Loaded half = load(convert(magick_file("-size 200x150 xc:#ff8000",
                                         "\\( -size 100x150 xc:none \\) -geometry +100+0 -compose copy -composite half.png"),
                             {}),
                     OutputFormat::kPcx);
  EXPECT_EQ(half.file_colour(40, 100), (Rgb{255, 128, 0}));
  EXPECT_EQ(half.file_colour(280, 100), (Rgb{0, 0, 0}));
  EXPECT_NE(half.at(280, 100), 0);

  // An animated GIF: its first frame.
  Loaded anim = load(convert(magick_file("-size 64x48 xc:red", "xc:blue anim.gif"), {}), OutputFormat::kPcx);
  for (int y = 0; y < 200; y += 20)
    for (int x = 0; x < 320; x += 20) ASSERT_EQ(anim.file_colour(x, y), (Rgb{255, 0, 0})) << x << "," << y;
}

// --- Hostile files, made here ------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

// A marker segment: FF, the marker, its length and body.
void segment(Bytes& out, int marker, const Bytes& body) {
  append(out, {0xFF, marker, static_cast<int>((body.size() + 2) >> 8), static_cast<int>((body.size() + 2) & 0xFF)});
  out.insert(out.end(), body.begin(), body.end());
}

// The smallest JPEG of a declared size: one quantisation table, and Huffman
// tables of one code each ("0", for DC difference 0 and for end of block),
// so that every zero bit pair of scan data is a flat block. `scans` lists
// each scan's components (by index) and, for a progressive frame, its
// spectral range (first, last); each has the data all its blocks need, or
// data_bytes.
struct JpegScan {
  std::vector<int> components;
  int first = 0, last = 63;
};
Bytes tiny_jpeg(int width, int height, int components, bool progressive, const std::vector<JpegScan>& scans,
                int restart_interval = 0, std::optional<std::size_t> data_bytes = {}) {
  Bytes out{0xFF, 0xD8};
  Bytes table{0};
  table.insert(table.end(), 64, 1);
  segment(out, 0xDB, table);
  Bytes frame{8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
              static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
              static_cast<std::uint8_t>(components)};
  for (int c = 0; c < components; ++c) append(frame, {c + 1, 0x11, 0});
  segment(out, progressive ? 0xC2 : 0xC0, frame);
  for (int table_class : {0x00, 0x10}) {
    Bytes huffman{static_cast<std::uint8_t>(table_class), 1};
    huffman.insert(huffman.end(), 15, 0);
    huffman.push_back(0);  // the one symbol
    segment(out, 0xC4, huffman);
  }
  if (restart_interval) segment(out, 0xDD, {0, static_cast<std::uint8_t>(restart_interval)});
  for (const JpegScan& scan : scans) {
    Bytes header{static_cast<std::uint8_t>(scan.components.size())};
    for (int c : scan.components) append(header, {c + 1, 0x00});
    append(header, {scan.first, scan.last, 0});
    segment(out, 0xDA, header);
    const std::size_t blocks =
        static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>((height + 7) / 8) * scan.components.size();
    out.insert(out.end(), data_bytes.value_or(blocks / 4 + 1), 0);
  }
  append(out, {0xFF, 0xD9});
  return out;
}

// A 24-bit BMP, stored bottom row first, or top row first when top_down
// (its height then negative in the header); pixels as given, else grey.
Bytes bmp(int width, int height, bool top_down, const Bytes& rgb_rows = {}) {
  const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const std::size_t size = row * static_cast<std::size_t>(height);
  Bytes out{'B', 'M'};
  auto le32 = [&](std::uint32_t v) { append(out, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); };
  le32(static_cast<std::uint32_t>(54 + size)), le32(0), le32(54);
  le32(40), le32(static_cast<std::uint32_t>(width)), le32(static_cast<std::uint32_t>(top_down ? -height : height));
  append(out, {1, 0, 24, 0}), le32(0), le32(static_cast<std::uint32_t>(size)), le32(2835), le32(2835), le32(0), le32(0);
  std::vector<std::uint8_t> pixels(size, 0x80);
  for (int y = 0; y < height && !rgb_rows.empty(); ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        pixels[row * static_cast<std::size_t>(y) + 3 * static_cast<std::size_t>(x) + 2 - c] =
            rgb_rows[3 * (static_cast<std::size_t>(y) * width + x) + c];
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// What the decoder makes of files a hostile round of testing brought, each
// done or refused at once: a JPEG costs a pass over the whole picture for
// each scan, whatever few bytes the scan has; a top-down BMP's size is
// checked as any other; a PNG's bytes count once against the memory.
TEST_F(PictureTest, HostileFilesAreDecodedOrRefusedForWhatTheyAre) {
  const std::vector<JpegScan> one_scan{{{0}}};
  std::vector<JpegScan> repeated(100, JpegScan{{0}});
  // libjpeg's scans for one component, as bands (DC, AC 1-5, 6-63, and
  // the three refinements), then scans that cover the picture 16 times
  // over (DC, then bands of one coefficient), and 17.
  const std::vector<JpegScan> progressive{{{0}, 0, 0},  {{0}, 1, 5},  {{0}, 6, 63},
                                          {{0}, 1, 63}, {{0}, 0, 0}, {{0}, 1, 63}};
  std::vector<JpegScan> sixteen{{{0}, 0, 0}};
  for (int band = 1; band < 16; ++band) sixteen.push_back({{0}, band, band});
  std::vector<JpegScan> seventeen = sixteen;
  seventeen.push_back({{0}, 16, 63});
  Bytes restarts = tiny_jpeg(32, 8, 1, false, one_scan, 1, 0);
  restarts.resize(restarts.size() - 2);  // before the end marker: four MCUs, three restarts
  Bytes shuffled = restarts;
  append(restarts, {0, 0xFF, 0xD0, 0, 0xFF, 0xD1, 0, 0xFF, 0xD2, 0, 0xFF, 0xD9});
  append(shuffled, {0, 0xFF, 0xD0, 0, 0xFF, 0xD2, 0, 0xFF, 0xD1, 0, 0xFF, 0xD9});
  Bytes missing = restarts;
  missing.resize(missing.size() - 12);
  append(missing, {0, 0xFF, 0xD0, 0, 0xFF, 0xD1, 0, 0, 0xFF, 0xD9});  // the third interval ends at the end marker
  Bytes cut_table = tiny_jpeg(8, 8, 1, false, one_scan);
  const std::array<std::uint8_t, 2> huffman_marker{0xFF, 0xC4};
  cut_table.resize(static_cast<std::size_t>(
      std::search(cut_table.begin(), cut_table.end(), huffman_marker.begin(), huffman_marker.end()) -
      cut_table.begin() + 4));  // the file ends after the first Huffman table's length
  const Bytes top_down_pixels{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};  // 2x2: red green / blue white
  // Four components of 1250x1250 blocks: 800 MB of coefficients, which
  // either decoder holds all of while it decodes.
  const Bytes four_components = tiny_jpeg(10000, 10000, 4, true, {{{0, 1, 2, 3}, 0, 0}});
  const std::string past_the_memory = "decoding it needs more than " +
                                      std::to_string((picture::kDecoderMemory - four_components.size()) >> 20) +
                                      " MiB of memory (10000x10000 pixels)";
  // Decoded for a PCX: large ones at a reduced scale, the scans' data
  // walked beside the decode.
  const picture::WantedSize reduced{320, 200};
  const struct {
    const char* name;
    Bytes file;
    std::string error;  // "": decodes
    picture::DecodeLimits limits = {};
    picture::WantedSize wanted = {};
  } cases[] = {
      {"baseline, one scan", tiny_jpeg(64, 48, 1, false, one_scan), ""},
      {"baseline, a scan a component", tiny_jpeg(64, 48, 3, false, {{{0}}, {{1}}, {{2}}}), ""},
      {"baseline, one scan 100 times", tiny_jpeg(64, 48, 3, false, repeated),
       "cannot decode it (corrupt JPEG: a component coded in two scans)"},
      // A few bytes declaring a large picture: once decoded as a flat one.
      {"baseline, 32768x3051 with 64x48 pixels of data", tiny_jpeg(32768, 3051, 1, false, one_scan, 0, 48 * 64 / 256),
       "cannot decode it (corrupt JPEG: a scan's data ends before its last block)"},
      {"baseline, 32768x3051 with 64x48 pixels of data, reduced", tiny_jpeg(32768, 3051, 1, false, one_scan, 0, 48 * 64 / 256),
       "cannot decode it (corrupt JPEG: a scan's data ends before its last block)", {}, reduced},
      {"baseline, one scan 100 times over 10000x10000, 16 bytes each, reduced",
       tiny_jpeg(10000, 10000, 3, false, repeated, 0, 16),
       "cannot decode it (corrupt JPEG: a scan's data ends before its last block)", {}, reduced},
      {"progressive, 20000 DC scans over 10000x10000, 16 bytes each, reduced",
       tiny_jpeg(10000, 10000, 1, true, std::vector<JpegScan>(20000, JpegScan{{0}, 0, 0}), 0, 16),
       "cannot decode it (corrupt JPEG: a scan's data ends before its last block)", {}, reduced},
      {"progressive, 16 times over 4096x3072, reduced", tiny_jpeg(4096, 3072, 1, true, sixteen), "", {}, reduced},
      {"progressive, 17 times over 4096x3072, reduced", tiny_jpeg(4096, 3072, 1, true, seventeen),
       "cannot decode it (its scans cover the picture more than 16 times over, more than any photo's)", {}, reduced},
      {"progressive, 4096x3072 with half its data, reduced", tiny_jpeg(4096, 3072, 1, true, {{{0}, 0, 0}}, 0, 4096 * 3072 / 64 / 16),
       "cannot decode it (corrupt JPEG: a scan's data ends before its last block)", {}, reduced},
      {"progressive, four components over 10000x10000", four_components, past_the_memory},
      {"progressive, four components over 10000x10000, reduced", four_components, past_the_memory, {}, reduced},
      {"baseline, one scan 100 times over 10000x10000, 16 bytes each",
       tiny_jpeg(10000, 10000, 3, false, repeated, 0, 16),
       "cannot decode it (corrupt JPEG: a scan's data ends before its last block)"},
      {"progressive, 20000 DC scans over 10000x10000, 16 bytes each",
       tiny_jpeg(10000, 10000, 1, true, std::vector<JpegScan>(20000, JpegScan{{0}, 0, 0}), 0, 16),
       "cannot decode it (corrupt JPEG: a scan's data ends before its last block)"},
      {"baseline, a component in two scans", tiny_jpeg(64, 48, 3, false, {{{0, 1}}, {{1, 2}}}),
       "cannot decode it (corrupt JPEG: a component coded in two scans)"},
      {"progressive, libjpeg's scans", tiny_jpeg(64, 48, 1, true, progressive), ""},
      {"progressive, three components", tiny_jpeg(64, 48, 3, true, {{{0, 1, 2}, 0, 0}, {{0}, 1, 63}, {{1}, 1, 63}, {{2}, 1, 63}}), ""},
      {"progressive, 16 times over", tiny_jpeg(64, 48, 1, true, sixteen), ""},
      {"progressive, 17 times over", tiny_jpeg(64, 48, 1, true, seventeen),
       "cannot decode it (its scans cover the picture more than 16 times over, more than any photo's)"},
      {"progressive, three components 17 times over",
       tiny_jpeg(64, 48, 3, true, std::vector<JpegScan>(17, JpegScan{{0, 1, 2}, 0, 0})),
       "cannot decode it (its scans cover the picture more than 16 times over, more than any photo's)"},
      {"restart markers in turn", restarts, ""},
      {"restart markers out of turn", shuffled, "cannot decode it (corrupt JPEG: restart markers out of order)"},
      {"a restart marker missing", missing, "cannot decode it (corrupt JPEG: a scan's data ends before its last block)"},
      {"a JPEG cut in its Huffman table", cut_table,
       "cannot decode it (corrupt JPEG: a table cut short or of the wrong length)"},
      {"a top-down BMP", bmp(2, 2, true, top_down_pixels), ""},
      {"a top-down BMP declaring 10x40000", bmp(10, 40000, true),
       "declares 10x40000 pixels, more than picture takes (at most 32768 pixels a side and 100 megapixels)"},
      {"a top-down BMP past the memory", bmp(2000, 1000, true),
       "decoding it needs more than 4 MiB of memory (2000x1000 pixels)",
       {picture::kMaxSide, picture::kMaxPixels, std::size_t{10} << 20}},
  };
  for (const auto& c : cases) {
    const picture::DecodeResult result = picture::decode_picture(c.file, c.limits, c.wanted);
    EXPECT_EQ(result.error, c.error) << c.name;
  }
  // Top row first: the pixels come the right way up.
  const picture::DecodeResult top_down = picture::decode_picture(bmp(2, 2, true, top_down_pixels));
  EXPECT_EQ(top_down.picture.pixels, top_down_pixels);

  // A 16x16 PNG carrying 4 MiB of a private chunk the decoder skips: it
  // needs the file and a little more, not the file twice.
  std::vector<std::uint8_t> png = png_of(Drawing(16, 16, kWhite));
  const std::size_t filler = std::size_t{4} << 20;
  Bytes chunk{static_cast<std::uint8_t>(filler >> 24), static_cast<std::uint8_t>(filler >> 16),
              static_cast<std::uint8_t>(filler >> 8), static_cast<std::uint8_t>(filler), 'z', 'z', 'Z', 'z'};
  chunk.resize(chunk.size() + filler + 4);  // the data and a CRC the decoder does not check
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  const picture::DecodeLimits file_and_a_mebibyte{picture::kMaxSide, picture::kMaxPixels, png.size() + (std::size_t{1} << 20)};
  EXPECT_EQ(picture::decode_picture(png, file_and_a_mebibyte).error, "");
}

// --- The executable ---------------------------------------------------------------------

// Runs build/<preset>/bin/picture in the current folder; its exit status.
int run_picture(const std::string& args) {
  std::string command = std::string(MODE13_BINARY_DIR) + "/bin/picture " + args + " >out.txt 2>err.txt";
  return testing_support::run_shell(command);
}

TEST_F(PictureTest, ExecutableWritesTheFileAndSaysSo) {
  png_of(draw_discs(400, 300), "discs.png");
  ASSERT_EQ(run_picture("discs.png discs.pcx"), 0) << text_of("err.txt");
  EXPECT_EQ(text_of("err.txt"), "");
  EXPECT_TRUE(text_of("out.txt").starts_with("picture: wrote discs.pcx from discs.png (400x300, ")) << text_of("out.txt");
  Loaded pcx = load(read_bytes("discs.pcx"), OutputFormat::kPcx);
  EXPECT_EQ(pcx.width, 320);

  ASSERT_EQ(run_picture("--fit --no-dither --size 160x100 discs.png SMALL.PCX"), 0) << text_of("err.txt");
  Loaded small = load(read_bytes("SMALL.PCX"), OutputFormat::kPcx);
  EXPECT_EQ(small.width, 160);
  EXPECT_EQ(small.height, 100);
  ASSERT_EQ(run_picture("--size 203x151 discs.png odd.pcx"), 0) << text_of("err.txt");
  const std::vector<std::uint8_t> odd = read_bytes("odd.pcx");
  EXPECT_EQ(odd[66] | odd[67] << 8, 204);  // bytes per line: even
  EXPECT_EQ(load(odd, OutputFormat::kPcx).height, 151);

  ASSERT_EQ(run_picture("discs.png discs.tga"), 0) << text_of("err.txt");
  std::vector<std::uint8_t> tga = read_bytes("discs.tga");
  load(tga, OutputFormat::kTga);
  // The layout gyrate4 takes for granted, which its loader does not check:
  // no ID, colour-mapped (type 1), 256 entries of 24 bits, top row first.
  ASSERT_EQ(tga.size(), 786u + 65536u);
  EXPECT_EQ(tga[0], 0);
  EXPECT_EQ(tga[1], 1);
  EXPECT_EQ(tga[2], 1);
  EXPECT_EQ(tga[3] | tga[4] << 8, 0);
  EXPECT_EQ(tga[5] | tga[6] << 8, 256);
  EXPECT_EQ(tga[7], 24);
  EXPECT_EQ(tga[16], 8);
  EXPECT_EQ(tga[17], 32);
  for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".partial") << e.path();

  // Its lines are its report: one that cannot be written is a failure.
  ASSERT_EQ(run_picture("--version"), 0);
  EXPECT_EQ(text_of("out.txt"), testing_support::version_line("picture"));
  for (const char* args : {"--help", "discs.png full.pcx"}) {
    std::string command = std::string(MODE13_BINARY_DIR) + "/bin/picture " + args + " >/dev/full 2>err.txt";
    EXPECT_EQ(testing_support::run_shell(command), 1) << args;
    EXPECT_EQ(text_of("err.txt"), "picture: cannot write to standard output (No space left on device)\n") << args;
  }
}

TEST_F(PictureTest, BadInputGivesOneLineExitCode1AndNoFile) {
  png_of(draw_discs(400, 300), "good.png");
  std::vector<std::uint8_t> good = read_bytes("good.png");
  write_file("cut.png", std::vector<std::uint8_t>(good.begin(), good.begin() + 60));
  write_file("empty.png", {});
  write_file("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  write_file("picture.ppm", {'P', '6', ' ', '1', ' ', '1', ' ', '2', '5', '5', '\n', 1, 2, 3});
  // A PSD header with width 0, which stb_image takes as a picture.
  write_file("zero.psd", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 8,
                          0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // A JPEG whose Huffman table declares 512 codes, which would make the
  // decoder write past its tables.
  std::vector<std::uint8_t> huge_table{0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
  huge_table.insert(huge_table.end(), 16, 0x20);
  huge_table.insert(huge_table.end(), 600, 0x11);
  write_file("huge-table.jpg", huge_table);
  // A PNG with a critical chunk of a name no decoder knows, made of bytes
  // that are not text: they must not reach the terminal.
  std::vector<std::uint8_t> odd_chunk(good.begin(), good.begin() + 33);
  odd_chunk.insert(odd_chunk.end(), {0, 0, 0, 0, 0x01, 0xC8, 'X', 0x1B, 0, 0, 0, 0});
  odd_chunk.insert(odd_chunk.end(), good.begin() + 33, good.end());
  write_file("odd-chunk.png", odd_chunk);
  // A 1x1 JPEG whose scan decodes with Huffman tables it never defines.
  std::vector<std::uint8_t> no_tables{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  no_tables.insert(no_tables.end(), 64, 1);
  no_tables.insert(no_tables.end(), {0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0,  // 1x1, one component
                                     0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0,           // tables 0 and 0
                                     0x12, 0x34, 0x56, 0x78, 0xFF, 0xD9});
  write_file("no-tables.jpg", no_tables);
  // Headers declaring more than picture takes, a GIF whose screen needs more
  // memory than picture gives the decoder, a PNG whose zlib data inflates
  // far past its pixels, and files of a size picture takes that end long
  // before their pixels: the fuzz corpus's seeds (fuzz/corpus/make_seeds.py).
  const fs::path seeds = fs::path(MODE13_TEST_DATA_DIR) / ".." / "fuzz" / "corpus" / "picture";
  const std::string too_large = " pixels, more than picture takes (at most 32768 pixels a side and 100 megapixels)";
  const std::vector<std::pair<std::string, std::string>> seed_lines = {
      {"gif_declares_23170x23170.gif", "declares 23170x23170" + too_large},
      {"jpeg_declares_60000x30000.jpg", "declares 60000x30000" + too_large},
      {"png_declares_20000x20000.png", "declares 20000x20000" + too_large},
      {"bmp_declares_15728660x12.bmp", "declares 15728660x12" + too_large},
      {"psd_declares_20x16645900.psd", "declares 20x16645900" + too_large},
      {"tga_declares_65535x10000.tga", "declares 65535x10000" + too_large},
      {"png_declares_100000x100000.png", "declares 100000x100000" + too_large},
      {"jpeg_declares_65535x65535.jpg", "declares 65535x65535" + too_large},
      {"gif_declares_9000x9000.gif", "decoding it needs more than 639 MiB of memory (9000x9000 pixels)"},
      {"png_64x64_inflates_to_32_mib.png", "decoding it needs more than 16 MiB of memory (64x64 pixels)"},
      {"bmp_800x600_cut_to_720_bytes.bmp", "the file ends before its pixels (800x600 pixels)"},
      {"tga_800x600_cut_to_1000_bytes.tga", "the file ends before its pixels (800x600 pixels)"},
      {"psd_800x600_cut_to_1000_bytes.psd", "the file ends before its pixels (800x600 pixels)"},
      {"gif_80x60_cut_in_its_pixels.gif", "the file ends before its pixels (80x60 pixels)"},
  };
  for (const auto& [name, line] : seed_lines) write_file(name, read_bytes(seeds / name));
  // The good picture, a third of it: these formats' decoder reads zeros past
  // the end of the file.
  for (const char* format : {"bmp", "tga", "psd", "gif"})
    if (have_imagemagick()) {
      std::vector<std::uint8_t> whole = magick_file("good.png", std::string("good.") + format);
      whole.resize(whole.size() / 3);
      write_file(std::string("cut.") + format, whole);
    }
  fs::create_directory("folder.png");
  fs::create_directory("taken.pcx");
  // A picture stb reads under a name that is also a valid OUT, and a hard link to it.
  write_file("photo.tga", good);
  fs::create_hard_link("photo.tga", "hard.tga");
  struct Case {
    std::string args;
    std::string out;   // must not appear
    std::string line;  // a part of the one line
  };
  std::vector<Case> cases = {
      {"missing.png out.pcx", "out.pcx", "missing.png: cannot open it: No such file or directory"},
      {"folder.png out.pcx", "out.pcx", "folder.png: not a regular file"},
      {"empty.png out.pcx", "out.pcx", "empty.png: the file is empty"},
      {"notes.txt out.pcx", "out.pcx", "notes.txt: not a picture in a format picture reads"},
      {"picture.ppm out.pcx", "out.pcx", "picture.ppm: not a picture in a format picture reads"},
      {"cut.png out.pcx", "out.pcx", "cut.png: cannot decode it ("},
      {"odd-chunk.png out.pcx", "out.pcx", "odd-chunk.png: cannot decode it (??X? PNG chunk not known)"},
      {"zero.psd out.pcx", "out.pcx", "zero.psd: the picture is empty (0x1 pixels)"},
      {"huge-table.jpg out.pcx", "out.pcx", "huge-table.jpg: cannot decode it (corrupt JPEG: a Huffman table of more"},
      {"no-tables.jpg out.pcx", "out.pcx", "no-tables.jpg: cannot decode it (corrupt JPEG: a scan uses a Huffman table the"},
      {"good.png nowhere/out.pcx", "nowhere/out.pcx", "cannot write nowhere/out.pcx: No such file or directory"},
      {"good.png taken.pcx", "taken.pcx/good.png", "taken.pcx: Is a directory"},
      {"good.png out.png", "out.png", "out.png: OUT must end in .pcx"},
      {"good.png out", "out", "OUT must end in .pcx"},
      {"good.png out.pcx.bak", "out.pcx.bak", "OUT must end in .pcx"},
      {"good.png out.pcx --size 321x200", "out.pcx", "--size 321x200: give WxH"},
      {"good.png out.pcx --size 320x201", "out.pcx", "--size 320x201: give WxH"},
      {"good.png out.pcx --size 0x100", "out.pcx", "--size 0x100: give WxH"},
      {"good.png out.pcx --size -5x100", "out.pcx", "--size -5x100: give WxH"},
      {"good.png out.pcx --size 320", "out.pcx", "--size 320: give WxH"},
      {"good.png out.pcx --size 100x100x1", "out.pcx", "--size 100x100x1: give WxH"},
      {"good.png out.pcx --size wxh", "out.pcx", "--size wxh: give WxH"},
      {"good.png out.pcx --size ''", "out.pcx", "--size: the value is empty (picture --help shows the options)"},
      {"'' out.pcx", "out.pcx", "IN: the value is empty"},
      {"good.png ''", "good.png.pcx", "OUT: the value is empty"},
      {"good.png out.tga --size 100x100", "out.tga", "--size is for .pcx files"},
      {"good.png out.pcx --fit --fill", "out.pcx", "excludes"},
      {"good.png out.pcx --bogus", "out.pcx", "--bogus"},
      {"good.png", "good.png.pcx", "OUT is required"},
      {"good.png out.pcx --nosuch=1", "out.pcx", "--nosuch=1 (picture --help shows the options)"},
      {"photo.tga photo.tga", "photo.tga.pcx", "OUT photo.tga would overwrite IN photo.tga"},
      {"photo.tga ./hard.tga", "hard.tga.pcx", "OUT ./hard.tga would overwrite IN photo.tga"},
  };
  for (const auto& [name, line] : seed_lines)
    cases.push_back({name + " out.pcx", "out.pcx", "picture: " + name + ": " + line + "\n"});
  for (const char* format : {"bmp", "tga", "psd", "gif"})
    if (have_imagemagick())
      cases.push_back({std::string("cut.") + format + " out.tga", "out.tga",
                       std::string("picture: cut.") + format + ": the file ends before its pixels (400x300 pixels)\n"});
  if (::geteuid() != 0) {  // root writes into read-only folders
    fs::create_directory("locked");
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({"good.png locked/out.pcx", "locked/out.pcx", "Permission denied"});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(run_picture(c.args), 1) << c.args;
    std::string err = text_of("err.txt");
    EXPECT_EQ(text_of("out.txt"), "") << c.args;
    EXPECT_TRUE(err.starts_with("picture: ")) << c.args << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.args << ": " << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << c.args << ": " << err;
    EXPECT_FALSE(fs::exists(c.out)) << c.args;
  }
  EXPECT_TRUE(fs::is_directory("taken.pcx"));
  EXPECT_TRUE(fs::is_empty("taken.pcx"));
  EXPECT_EQ(read_bytes("photo.tga"), good);
  for (const auto& e : fs::recursive_directory_iterator(".")) EXPECT_NE(e.path().extension(), ".partial") << e.path();
  if (fs::exists("locked")) fs::permissions("locked", fs::perms::owner_all);

  // More than memory allows: a 300 MiB file (sparse, nothing on disk; under
  // the size picture refuses unread) in a 256 MiB address space.
  if (testing_support::kSanitizedBuild) return;  // no sanitizer runs under such a limit
  fs::resize_file(write_file("huge.png", {}), std::uintmax_t{300} << 20);
  auto run = testing_support::run_tool_in_memory(testing_support::tool_path("picture"), {"huge.png", "out.pcx"},
                                                 fs::current_path(), 256 * 1024);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "picture: not enough memory\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists("out.pcx"));
}

}  // namespace
