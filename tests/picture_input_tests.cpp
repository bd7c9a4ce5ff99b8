/*
 * Checks that web::picture_for_program sorts a chosen file into one of three outcomes: a photo
 * converted for the program, the same bytes passed on, or a problem text with no bytes. The kind
 * of input the program reads is passed beside the file and decides the output format of a
 * converted photo. Test files are built in memory, encoded from the samples library or read from
 * the fuzz corpus beside MODE13_TEST_DATA_DIR, which must therefore be in place. The tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/picture/picture.h"
#include "tools/samples/samples_lib.h"
#include "web/picture_input.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using programs::Input;

// A literal passed here is measured up to its first zero byte, so data containing zeros has to be
// written as a Bytes list instead.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A width x height 24-bit BMP of one colour.
Bytes solid_bmp(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 + 3 = 18, rounded down
  // to 16, while a width of 80 gives exactly 240.
  const int stride = (width * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header. Zero filling also settles the row
  // padding and the fields not set below, such as compression, where 0 means uncompressed.
  Bytes file(54 + static_cast<std::size_t>(stride) * height, 0);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  // A positive height means the bottom row is stored first, which makes no difference to a picture
  // of one colour.
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixels are stored blue, green, red.
      std::uint8_t* p = &file[54 + static_cast<std::size_t>(y) * stride + 3 * x];
      p[0] = b, p[1] = g, p[2] = r;
    }
  return file;
}

TEST(PictureInputTest, PhotosBecomeTheEffectsPictureAsThePictureToolMakesIt) {
  const Bytes photo = solid_bmp(80, 60, 0, 255, 0);
  for (Input input : {Input::pcx, Input::tga}) {
    web::PictureFile picture = web::picture_for_program(input, photo);
    ASSERT_EQ(picture.problem, "");
    // Everything but the format stays at its default, so the web conversion must agree with the
    // tool's default size, framing and dithering.
    picture::Options options;
    options.format = input == Input::tga ? picture::OutputFormat::kTga : picture::OutputFormat::kPcx;
    EXPECT_EQ(picture.bytes, picture::convert(photo, options).file);
  }
  // A photo that cannot be read says so, and nothing reaches the program.
  web::PictureFile broken = web::picture_for_program(Input::pcx, bytes_of("\x89PNG\r\n\x1A\n"));
  EXPECT_TRUE(broken.bytes.empty());
  // The PNG signature alone is enough to count as a photo. What follows the prefix is the
  // decoder's wording, so it is left open here.
  EXPECT_TRUE(broken.problem.starts_with("That picture cannot be read: ")) << broken.problem;
  // The picture tool's own line, for a photo declaring more pixels than it
  // takes and one that ends before its pixels (seeds of the fuzz corpus).
  const std::filesystem::path seeds = std::filesystem::path(MODE13_TEST_DATA_DIR) / ".." / "fuzz" / "corpus" / "picture";
  struct Refused {
    const char* file;
    const char* line;
  };
  for (const Refused& r : {
           Refused{"gif_declares_23170x23170.gif",
                   "declares 23170x23170 pixels, more than picture takes (at most 32768 pixels a side and 100 megapixels)"},
           Refused{"psd_declares_20x16645900.psd",
                   "declares 20x16645900 pixels, more than picture takes (at most 32768 pixels a side and 100 megapixels)"},
           Refused{"bmp_800x600_cut_to_720_bytes.bmp", "the file ends before its pixels (800x600 pixels)"},
       }) {
    std::ifstream in(seeds / r.file, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An unopened seed also reads as no bytes, so this stops with the seed's name before a
    // misleading mismatch further down.
    ASSERT_FALSE(file.empty()) << r.file;
    web::PictureFile refused = web::picture_for_program(Input::pcx, file);
    EXPECT_TRUE(refused.bytes.empty()) << r.file;
    EXPECT_EQ(refused.problem, std::string("That picture cannot be read: ") + r.line + ".");
  }
}

TEST(PictureInputTest, AnythingElseReachesTheProgramsLoaderUnchanged) {
  // Good pictures, and files only the program's loader can refuse.
  const indexed_images::Image pcx_image = samples::sample_pcx_image();
  const indexed_images::Image tga_image = samples::sample_tga_image();
  struct Case {
    const char* what;
    Input input;
    Bytes file;
  };
  // The broken PCX has a plausible start but only 7 bytes, far short of the 128-byte header, and
  // still passes. So does an empty file, unlike the single byte refused in the next test.
  for (const Case& c : {
           Case{"sample PCX", Input::pcx, indexed_images::encode_pcx(pcx_image)},
           Case{"sample TGA", Input::tga, indexed_images::encode_tga(tga_image)},
           Case{"broken PCX", Input::pcx, Bytes{10, 5, 1, 8, 1, 2, 3}},
           Case{"empty file", Input::tga, Bytes{}},
       }) {
    SCOPED_TRACE(c.what);
    web::PictureFile picture = web::picture_for_program(c.input, c.file);
    EXPECT_EQ(picture.problem, "");
    EXPECT_EQ(picture.bytes, c.file);
  }
}

// A file that begins as no picture reaches no program (a text file, named
// .txt or .png); one begun as a photo is the decoder's to refuse.
TEST(PictureInputTest, AFileThatIsNoPictureReachesNoProgram) {
  struct Case {
    const char* what;
    Input input;
    Bytes file;
    std::string problem;  // the start of it
  };
  // A newline is byte 10, the same value that opens a PCX, so the blank-line text and the lone
  // byte show that a first byte of 10 is not enough. A lone "B", however, already counts as the
  // start of a BMP.
  for (const Case& c : {
           Case{"notes", Input::pcx, bytes_of("hello\n"), web::kNotAPicture},
           Case{"notes for gyrate4", Input::tga, bytes_of("hello\n"), web::kNotAPicture},
           Case{"a text beginning with a blank line", Input::pcx, bytes_of("\n\nnotes\n"), web::kNotAPicture},
           Case{"one byte", Input::pcx, Bytes{10}, web::kNotAPicture},
           Case{"a PNG cut short", Input::pcx, bytes_of("\x89PN"), "That picture cannot be read: "},
           Case{"a BMP cut short", Input::pcx, bytes_of("B"), "That picture cannot be read: "},
       }) {
    SCOPED_TRACE(c.what);
    web::PictureFile picture = web::picture_for_program(c.input, c.file);
    EXPECT_TRUE(picture.problem.starts_with(c.problem)) << picture.problem;
    EXPECT_TRUE(picture.bytes.empty());
  }
}

TEST(PictureInputTest, NothingForPlasmaNorForFilesLargerThanAnyPicture) {
  EXPECT_NE(web::picture_for_program(Input::plasma_data, Bytes{10}).problem, "");
  // The limit is inclusive: a file of exactly kLargestPictureFile bytes is accepted, and one byte
  // more is refused.
  Bytes largest(web::kLargestPictureFile, 0);
  EXPECT_EQ(web::picture_for_program(Input::pcx, largest).problem, "");
  largest.push_back(0);
  web::PictureFile too_large = web::picture_for_program(Input::pcx, largest);
  EXPECT_NE(too_large.problem, "");
  EXPECT_TRUE(too_large.bytes.empty());
}

}  // namespace
