#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "test_support.h"
#include "tools/samples/samples_lib.h"

namespace {

int word(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(SamplesTest, ThePcxPictureIs320x200RunLengthEncodedWithItsPaletteAtTheEnd) {
  samples::Image image = samples::sample_pcx_image();
  auto pcx = samples::encode_pcx(image);
  EXPECT_EQ(pcx[2], 1);
  EXPECT_EQ(pcx[3], 8);
  EXPECT_EQ(word(pcx, 4), 0);  // Xmin
  EXPECT_EQ(word(pcx, 6), 0);  // Ymin
  EXPECT_EQ(word(pcx, 8), 319);
  EXPECT_EQ(word(pcx, 10), 199);
  EXPECT_EQ(pcx[65], 1);
  EXPECT_EQ(word(pcx, 66), 320);
  ASSERT_GT(pcx.size(), 128u + 769u);
  EXPECT_EQ(pcx[pcx.size() - 769], 12);
  EXPECT_TRUE(std::equal(image.palette.begin(), image.palette.end(), pcx.end() - 768));
  EXPECT_LT(pcx.size(), 64000u / 2);  // the encoding pays
}

TEST(SamplesTest, TheTgaPictureHasTheFixedLayoutOfA256x256ColourMappedFile) {
  samples::Image image = samples::sample_tga_image();
  auto tga = samples::encode_tga(image);
  ASSERT_EQ(tga.size(), 18u + 768u + 65536u);
  EXPECT_EQ(tga[0], 0);  // no ID field
  EXPECT_EQ(tga[1], 1);  // a colour map
  EXPECT_EQ(tga[2], 1);  // uncompressed, colour-mapped
  EXPECT_EQ(word(tga, 3), 0);
  EXPECT_EQ(word(tga, 5), 256);
  EXPECT_EQ(tga[7], 24);
  EXPECT_EQ(word(tga, 12), 256);
  EXPECT_EQ(word(tga, 14), 256);
  EXPECT_EQ(tga[16], 8);
  EXPECT_EQ(tga[17], 32);  // top row first
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(tga[18 + 3 * i + k], image.palette[3 * i + 2 - k]) << i;
  EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), tga.begin() + 786));
}

TEST(SamplesTest, PicturesAreColourfulAndLookDifferentTurnedOrMirrored) {
  for (const samples::Image& image : {samples::sample_pcx_image(), samples::sample_tga_image()}) {
    SCOPED_TRACE(image.width);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
    std::set<int> used(image.pixels.begin(), image.pixels.end());
    EXPECT_GE(used.size(), 200u);
    std::set<std::array<std::uint8_t, 3>> colours;
    for (int c : used) colours.insert({image.palette[3 * c], image.palette[3 * c + 1], image.palette[3 * c + 2]});
    EXPECT_EQ(colours.size(), used.size()) << "every index used has a colour of its own";
    int mirrored_same = 0, flipped_same = 0, turned_same = 0;
    const int w = image.width, h = image.height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t p = image.pixels[y * w + x];
        mirrored_same += p == image.pixels[y * w + (w - 1 - x)];
        flipped_same += p == image.pixels[(h - 1 - y) * w + x];
        turned_same += p == image.pixels[(h - 1 - y) * w + (w - 1 - x)];
      }
    EXPECT_LT(mirrored_same, w * h * 7 / 10);  // the sky is level; the rest is not
    EXPECT_LT(flipped_same, w * h / 10);
    EXPECT_LT(turned_same, w * h / 10);
  }
}

class SamplesToolTest : public testing_support::MachineTest {};

TEST_F(SamplesToolTest, WritesBothFilesIntoTheFolderItIsGiven) {
  const std::string tool = std::string(MODE13_BINARY_DIR) + "/bin/samples";
  auto dir = scratch() / "new" / "folder";
  std::string command = "'" + tool + "' '" + dir.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_bytes(dir / "sample.pcx"), samples::encode_pcx(samples::sample_pcx_image()));
  EXPECT_EQ(read_bytes(dir / "sample.tga"), samples::encode_tga(samples::sample_tga_image()));

  std::string two_folders = "'" + tool + "' a b 2> /dev/null";
  EXPECT_NE(std::system(two_folders.c_str()), 0);
}
