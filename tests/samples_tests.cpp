/*
 * Checks the two sample pictures at three levels: the bytes the encoders give, the look of the
 * pixels, and the samples executable run as a process of its own. The first tests build each image
 * in this process and encode it, and the same encoded bytes then serve as the expected contents of
 * the files the tool writes. The output tests are mostly tables of cases, each with a step that
 * plants something in its folder, the arguments, and the exit code, text and files expected
 * afterwards. Tests that need device nodes or a small disk skip themselves where these can't be
 * had.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

#include "test_support.h"
#include "tool_runs.h"
#include "tools/samples/samples_lib.h"

namespace {

// Low byte first, as PCX and TGA store their 16-bit fields: bytes 64 and 1 give 64 + 256 = 320.
// The shift binds tighter than the or, and at + 1 must lie inside b.
int word(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// A file that can't be opened gives an empty vector, because the stream iterator then equals the
// end at once. A picture the tool didn't write therefore shows as a mismatch, not as an exception.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(SamplesTest, ThePcxPictureIs320x200RunLengthEncodedWithItsPaletteAtTheEnd) {
  indexed_images::Image image = samples::sample_pcx_image();
  auto pcx = indexed_images::encode_pcx(image);
  // Byte 2 is the encoding, 1 for run-length, and byte 3 the bits per pixel.
  EXPECT_EQ(pcx[2], 1);
  EXPECT_EQ(pcx[3], 8);
  EXPECT_EQ(word(pcx, 4), 0);  // Xmin
  EXPECT_EQ(word(pcx, 6), 0);  // Ymin
  // The window's limits are inclusive, so 319 - 0 + 1 gives the 320 columns and 199 - 0 + 1 the
  // 200 rows.
  EXPECT_EQ(word(pcx, 8), 319);
  EXPECT_EQ(word(pcx, 10), 199);
  // One plane of 320 bytes a line: each pixel is a single palette index.
  EXPECT_EQ(pcx[65], 1);
  EXPECT_EQ(word(pcx, 66), 320);
  // 128 bytes of header and 769 of palette block must leave room for pixel data. The assertion
  // stops the test here, since the offsets counted back from the end below need a file at least
  // that long.
  ASSERT_GT(pcx.size(), 128u + 769u);
  // The palette block is a marker byte, 12, and then 256 x 3 = 768 colour bytes, which makes 769
  // from the end.
  EXPECT_EQ(pcx[pcx.size() - 769], 12);
  EXPECT_TRUE(std::equal(image.palette.begin(), image.palette.end(), pcx.end() - 768));
  EXPECT_LT(pcx.size(), 64000u / 2);  // the encoding pays
}

TEST(SamplesTest, TheTgaPictureHasTheFixedLayoutOfA256x256ColourMappedFile) {
  indexed_images::Image image = samples::sample_tga_image();
  auto tga = indexed_images::encode_tga(image);
  // 18 bytes of header, 256 colours of 3 bytes and 256 x 256 indexes: 66322 bytes, with no footer
  // after them.
  ASSERT_EQ(tga.size(), 18u + 768u + 65536u);
  EXPECT_EQ(tga[0], 0);  // no ID field
  EXPECT_EQ(tga[1], 1);  // a colour map
  EXPECT_EQ(tga[2], 1);  // uncompressed, colour-mapped
  // The colour map starts at entry 0 and has 256 entries of 24 bits each.
  EXPECT_EQ(word(tga, 3), 0);
  EXPECT_EQ(word(tga, 5), 256);
  EXPECT_EQ(tga[7], 24);
  EXPECT_EQ(word(tga, 12), 256);
  EXPECT_EQ(word(tga, 14), 256);
  EXPECT_EQ(tga[16], 8);
  // Bit 5 of the descriptor puts the origin at the top; without it a reader would take the first
  // row as the bottom one.
  EXPECT_EQ(tga[17], 32);  // top row first
  // TGA keeps colours as blue, green, red while the palette is red, green, blue, so file byte k
  // matches palette byte 2 - k.
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(tga[18 + 3 * i + k], image.palette[3 * i + 2 - k]) << i;
  // The indexes begin at 18 + 768 = 786 and are stored as they are, in the image's own row order.
  EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), tga.begin() + 786));
}

TEST(SamplesTest, PicturesAreColourfulAndLookDifferentTurnedOrMirrored) {
  for (const indexed_images::Image& image : {samples::sample_pcx_image(), samples::sample_tga_image()}) {
    SCOPED_TRACE(image.width);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
    std::set<int> used(image.pixels.begin(), image.pixels.end());
    EXPECT_GE(used.size(), 200u);
    // As many distinct colours as used indexes means that no two indexes look alike. That lets the
    // loop below compare indexes alone and still speak for what the eye sees.
    std::set<std::array<std::uint8_t, 3>> colours;
    for (int c : used) colours.insert({image.palette[3 * c], image.palette[3 * c + 1], image.palette[3 * c + 2]});
    EXPECT_EQ(colours.size(), used.size()) << "every index used has a colour of its own";
    // Pixels that would keep their value if the picture were mirrored left to right, flipped top
    // to bottom, or turned by 180 degrees.
    int mirrored_same = 0, flipped_same = 0, turned_same = 0;
    const int w = image.width, h = image.height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t p = image.pixels[y * w + x];
        mirrored_same += p == image.pixels[y * w + (w - 1 - x)];
        flipped_same += p == image.pixels[(h - 1 - y) * w + x];
        turned_same += p == image.pixels[(h - 1 - y) * w + (w - 1 - x)];
      }
    // The product is taken before the division, so nothing is lost to rounding early: 320 x 200
    // gives a limit of 44800 equal pixels here and 6400 in the two checks below.
    EXPECT_LT(mirrored_same, w * h * 7 / 10);  // the sky is level; the rest is not
    EXPECT_LT(flipped_same, w * h / 10);
    EXPECT_LT(turned_same, w * h / 10);
  }
}

class SamplesToolTest : public testing_support::MachineTest {};

TEST_F(SamplesToolTest, WritesBothFilesIntoTheFolderItIsGiven) {
  const std::string tool = std::string(MODE13_BINARY_DIR) + "/bin/samples";
  // Neither level is made here, so the tool has to create the missing parent as well.
  auto dir = scratch() / "new" / "folder";
  // The single quotes keep a path with spaces in one piece when the shell splits the command.
  std::string command = "'" + tool + "' '" + dir.string() + "' > /dev/null";
  ASSERT_EQ(testing_support::run_shell(command), 0);
  EXPECT_EQ(read_bytes(dir / "sample.pcx"), indexed_images::encode_pcx(samples::sample_pcx_image()));
  EXPECT_EQ(read_bytes(dir / "sample.tga"), indexed_images::encode_tga(samples::sample_tga_image()));

  // A second folder is refused, so the exit code must not be 0.
  std::string two_folders = "'" + tool + "' a b 2> /dev/null";
  EXPECT_NE(testing_support::run_shell(two_folders), 0);
}

namespace {

namespace fs = std::filesystem;
using testing_support::absent;
using testing_support::holds;
using testing_support::OutputCase;

// The samples executable writing into folder d of each case's own folder.
class SamplesOutputTest : public testing_support::MachineTest {
 protected:
  void check(const std::vector<OutputCase>& cases) {
    testing_support::check_output_cases(testing_support::tool_path("samples"), cases, scratch());
  }
  // The lines name the paths as built from the argument d, the PCX first.
  static constexpr const char* kBoth = "wrote d/sample.pcx\nwrote d/sample.tga\n";
  const std::vector<std::uint8_t> pcx_ = indexed_images::encode_pcx(samples::sample_pcx_image());
  const std::vector<std::uint8_t> tga_ = indexed_images::encode_tga(samples::sample_tga_image());
};

// Each case starts with the folder d.
std::function<void(const fs::path&)> in_d(std::function<void(const fs::path&)> more = {}) {
  // The lambda keeps its own copy of more, as it runs long after in_d has returned. The folder is
  // made first, because more plants things inside it; with no argument more is empty and the case
  // starts with a bare d.
  return [more](const fs::path& dir) {
    fs::create_directory(dir / "d");
    if (more) more(dir / "d");
  };
}

// A failure with either picture must keep both from appearing, so cases that block one name also
// check that the other is absent.
TEST_F(SamplesOutputTest, BadOutputsFailWithOneLineAndNeitherPictureAndPlantedNamesAreNeverFollowed) {
  check({
      {.name = "a file as the folder",
       .prepare = [](const fs::path& dir) { testing_support::put_file(dir / "d", "mine"); },
       .args = {"d"},
       .exit_code = 1,
       .err = "samples: cannot create d: Not a directory\n"},
      // The two pictures stand together: when one cannot be written, neither is.
      {.name = "a folder at sample.tga",
       .prepare = in_d([](const fs::path& d) { fs::create_directory(d / "sample.tga"); }),
       .args = {"d"},
       .exit_code = 1,
       .err = "samples: cannot write d/sample.tga: Is a directory\n",
       .leaves = {{"d/sample.pcx", absent()}}},
      {.name = "a socket at sample.pcx",
       .prepare = in_d([](const fs::path& d) { ASSERT_EQ(testing_support::make_socket(d / "sample.pcx"), ""); }),
       .args = {"d"},
       .exit_code = 1,
       .err = "samples: cannot write d/sample.pcx: a socket (only regular files, FIFOs and character "
              "devices are written)\n",
       .leaves = {{"d/sample.tga", absent()}}},
      // Links that make both names one file would leave one picture.
      {.name = "sample.pcx a link to sample.tga, not there yet",
       .prepare = in_d([](const fs::path& d) { fs::create_symlink("sample.tga", d / "sample.pcx"); }),
       .args = {"d"},
       .exit_code = 1,
       .err = "samples: d/sample.pcx and d/sample.tga are the same file\n",
       .leaves = {{"d/sample.tga", absent()}}},
      {.name = "sample.tga a link to sample.pcx",
       .prepare = in_d([](const fs::path& d) {
         // Here the shared target already exists, while in the case before the link dangles; the
         // clash must be found both ways.
         testing_support::put_file(d / "sample.pcx", "mine");
         // A relative target is resolved from the link's own folder, so this leads to
         // d/sample.pcx.
         fs::create_symlink("sample.pcx", d / "sample.tga");
       }),
       .args = {"d"},
       .exit_code = 1,
       .err = "samples: d/sample.pcx and d/sample.tga are the same file\n"},
      // Options: a word starting with - is one (no folder is made for it) until --.
      {.name = "an unknown option", .args = {"--nosuch"}, .exit_code = 1,
       .err = "samples: The following argument was not expected: --nosuch (samples --help shows the options)\n",
       .leaves = {{"--nosuch", absent()}, {"sample.pcx", absent()}}},
      {.name = "a number as an option", .args = {"-1"}, .exit_code = 1,
       .err = "samples: The following argument was not expected: -1 (samples --help shows the options)\n",
       .leaves = {{"-1", absent()}, {"sample.pcx", absent()}}},
      {.name = "two folders", .args = {"d", "e"}, .exit_code = 1,
       .err = "samples: The following argument was not expected: e (samples --help shows the options)\n",
       .leaves = {{"e", absent()}, {"d/sample.pcx", absent()}}},
      {.name = "an empty DIR", .args = {""}, .exit_code = 1,
       .err = "samples: DIR: the value is empty (samples --help shows the options)\n",
       .leaves = {{"sample.pcx", absent()}}},
      {.name = "a folder starting with - after --",
       .prepare = [](const fs::path& dir) { fs::create_directory(dir / "-d"); },
       .args = {"--", "-d"},
       .out = "wrote -d/sample.pcx\nwrote -d/sample.tga\n",
       .leaves = {{"-d/sample.pcx", holds(pcx_)}, {"-d/sample.tga", holds(tga_)}}},
      {.name = "--version", .args = {"--version"}, .out = testing_support::version_line("samples"),
       .leaves = {{"sample.pcx", absent()}}},
      // What could be planted at the old temporaries' names stays as it was.
      {.name = "symlinks at the .partial names",
       .prepare = in_d([](const fs::path& d) {
         // Both links below lead to this one file, so writing through either name would replace
         // its text.
         testing_support::put_file(d / "victim", "precious");
         fs::create_symlink("victim", d / "sample.pcx.partial");
         fs::create_symlink("victim", d / "sample.tga.partial");
       }),
       .args = {"d"},
       .out = kBoth,
       .leaves = {{"d/sample.pcx", holds(pcx_)}, {"d/sample.tga", holds(tga_)}}},
      {.name = "a FIFO at sample.pcx",
       .prepare = in_d(),
       .args = {"d"},
       .out = kBoth,
       .leaves = {{"d/sample.pcx", holds(pcx_)}, {"d/sample.tga", holds(tga_)}},
       .fifos = {"d/sample.pcx"}},
      {.name = "sample.tga a symlink to another folder",
       .prepare = in_d([](const fs::path& d) {
         // The folder goes beside d because the link's target is read relative to d. It must exist
         // beforehand; texture.tga itself does not, so the run has to create it through the link.
         fs::create_directory(d / ".." / "pictures");
         fs::create_symlink("../pictures/texture.tga", d / "sample.tga");
       }),
       .args = {"d"},
       .out = kBoth,
       .leaves = {{"d/sample.pcx", holds(pcx_)}, {"pictures/texture.tga", holds(tga_)}}},
  });
}

TEST_F(SamplesOutputTest, DevicesOfItsOwnAreWrittenAsTheyAreAndAFullOneIsAFailure) {
  // Making device nodes commonly needs privileges a test run lacks.
  if (std::string why = testing_support::devices_unavailable(scratch()); !why.empty()) GTEST_SKIP() << why;
  using testing_support::device_at;
  // On Linux, character device 1,7 fails each write for lack of space and 1,3 accepts and drops
  // the data. When only standard output is full, both pictures stay although the exit code is 1.
  check({
      {.name = "a full device at sample.tga",
       .prepare = device_at("d/sample.tga", 'c', 1, 7),
       .args = {"d"},
       .exit_code = 1,
       .err = "samples: cannot write d/sample.tga: No space left on device\n",
       .leaves = {{"d/sample.pcx", absent()}}},
      {.name = "its lines into a full standard output",
       .prepare = in_d([](const fs::path& d) { device_at("../full", 'c', 1, 7)(d); }),
       .args = {"d"},
       .exit_code = 1,
       .err = "samples: cannot write to standard output (No space left on device)\n",
       .leaves = {{"d/sample.pcx", holds(pcx_)}, {"d/sample.tga", holds(tga_)}},
       .stdout_to = "full"},
      {.name = "a null device at sample.pcx",
       .prepare = device_at("d/sample.pcx", 'c', 1, 3),
       .args = {"d"},
       .out = kBoth,
       .leaves = {{"d/sample.tga", holds(tga_)}}},
  });
}

TEST_F(SamplesOutputTest, AFullDiskLeavesNeitherPicture) {
  // Room for sample.pcx and most of sample.tga: the disk fills while the texture is written.
  const long page = ::sysconf(_SC_PAGESIZE);
  // Rounds up to whole pages, the unit in which tmpfs hands out space: with 4096-byte pages, the
  // texture's 66322 bytes take 17.
  auto pages = [page](std::size_t bytes) { return (static_cast<long>(bytes) + page - 1) / page; };
  // One page less than both files need, so the texture's last page finds no room.
  int kib = static_cast<int>((pages(pcx_.size()) + pages(tga_.size()) - 1) * page / 1024);
  std::string why;
  auto run = testing_support::run_on_small_tmpfs(testing_support::tool_path("samples"), {"small"}, scratch(),
                                                 "small", kib, why);
  if (!run) GTEST_SKIP() << why;
  testing_support::expect_failure_leaving(*run, "samples: cannot write small/sample.tga: No space left on device\n",
                                          {});
}

}  // namespace
