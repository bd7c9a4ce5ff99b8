#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/samples/samples_lib.h"
#include "web/picture_input.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using programs::Input;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(PictureInputTest, PhotosAreDeclinedSayingWhatToOpenInstead) {
  struct Case {
    const char* format;
    Bytes file;
  };
  for (const Case& c : {
           Case{"PNG", bytes_of("\x89PNG\r\n\x1A\n")},
           Case{"JPEG", bytes_of("\xFF\xD8\xFF\xE0\0\x10JFIF")},
           Case{"GIF", bytes_of("GIF87a")},
           Case{"GIF", bytes_of("GIF89a")},
           Case{"BMP", bytes_of("BM\x36\0\0\0")},
       }) {
    SCOPED_TRACE(c.format);
    web::PictureFile for_pcx = web::picture_for_program(Input::pcx, c.file);
    EXPECT_TRUE(for_pcx.bytes.empty());
    EXPECT_EQ(for_pcx.problem, std::string(c.format) +
                                   " pictures cannot be converted here yet: open a PCX (256 "
                                   "colours, up to 320x200) file.");
    web::PictureFile for_tga = web::picture_for_program(Input::tga, c.file);
    EXPECT_NE(for_tga.problem.find("open a 256x256 colour-mapped TGA file"), std::string::npos);
  }
}

TEST(PictureInputTest, AnythingElseReachesTheProgramsLoaderUnchanged) {
  // Good pictures, and files only the program's loader can refuse.
  const samples::Image pcx_image = samples::sample_pcx_image();
  const samples::Image tga_image = samples::sample_tga_image();
  struct Case {
    const char* what;
    Input input;
    Bytes file;
  };
  for (const Case& c : {
           Case{"sample PCX", Input::pcx, samples::encode_pcx(pcx_image)},
           Case{"sample TGA", Input::tga, samples::encode_tga(tga_image)},
           Case{"broken PCX", Input::pcx, Bytes{10, 5, 1, 8, 1, 2, 3}},
           Case{"a PNG cut short", Input::pcx, bytes_of("\x89PN")},
           Case{"empty file", Input::tga, Bytes{}},
       }) {
    SCOPED_TRACE(c.what);
    web::PictureFile picture = web::picture_for_program(c.input, c.file);
    EXPECT_EQ(picture.problem, "");
    EXPECT_EQ(picture.bytes, c.file);
  }
}

TEST(PictureInputTest, NothingForPlasmaNorForFilesLargerThanAnyPicture) {
  EXPECT_NE(web::picture_for_program(Input::plasma_data, Bytes{10}).problem, "");
  Bytes largest(web::kLargestPictureFile, 0);
  EXPECT_EQ(web::picture_for_program(Input::pcx, largest).problem, "");
  largest.push_back(0);
  web::PictureFile too_large = web::picture_for_program(Input::pcx, largest);
  EXPECT_NE(too_large.problem, "");
  EXPECT_TRUE(too_large.bytes.empty());
}

}  // namespace
