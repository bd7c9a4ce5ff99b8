/*
 * Builds PCX files in memory or reads them from the test data folder, loads them into a simulated
 * DOS machine, and checks the picture, the palette and the status that come back. Tests hand
 * either a PcxFile or a path to the fixture's load, which fills the arena with a sentinel, runs
 * load_pcx and then looks for stray writes, leaked blocks and pending I/O errors. A successful
 * load leaves its pixels behind the fixture's picture pointer and its colours in palette, which
 * the test bodies then inspect. The last part drives the byte reader directly; its position and
 * end flags belong to the machine's run rather than to the File, so a seek has to be paired with a
 * reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "recording/image_files.h"
#include "support/bytereader.h"
#include "support/memblock.h"
#include "support/pcx.h"
#include "test_support.h"
#include "tools/samples/samples_lib.h"

using namespace support;

namespace {

// A PCX file put together field by field.
struct PcxFile {
  // The defaults describe an acceptable picture of one pixel, so a test changes just the fields it
  // is about.
  int manufacturer = 10;
  int planes = 1;
  int encoding = 1;
  int bits_per_pixel = 8;
  int xmax = 0;
  int ymax = 0;
  int bytes_per_line = -1;  // -1: Xmax + 1
  std::vector<std::uint8_t> data;
  bool with_palette = true;
  std::uint8_t marker = 12;
  std::array<std::uint8_t, 768> colours{};

  // Lays out a 128-byte header, then the image data, then the optional marker and palette. Header
  // bytes not set here stay 0, among them the Xmin and Ymin words at offsets 4 and 6, so the width
  // is xmax + 1 and the height ymax + 1.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out(128, 0);
    auto word = [&](int offset, int value) {
      // Words are stored low byte first: 320 becomes 40h 01h.
      out[offset] = static_cast<std::uint8_t>(value & 0xFF);
      out[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    };
    out[0] = static_cast<std::uint8_t>(manufacturer);
    out[1] = 5;
    out[2] = static_cast<std::uint8_t>(encoding);
    out[3] = static_cast<std::uint8_t>(bits_per_pixel);
    word(8, xmax);
    word(10, ymax);
    out[65] = static_cast<std::uint8_t>(planes);
    word(66, bytes_per_line < 0 ? xmax + 1 : bytes_per_line);
    // 769 is the marker byte plus 256 colours of three bytes. Without a palette the file ends with
    // its image data.
    out.resize(128 + data.size() + (with_palette ? 769 : 0));
    std::copy(data.begin(), data.end(), out.begin() + 128);
    if (with_palette) {
      out[128 + data.size()] = marker;
      std::copy(colours.begin(), colours.end(), out.end() - 768);
    }
    return out;
  }
};

// Run-length image data for rows of pixels, one row at a time.
std::vector<std::uint8_t> encode_rows(const std::vector<std::vector<std::uint8_t>>& rows) {
  // Equal neighbours are not merged; each pixel is written on its own, so the output is simple
  // rather than small.
  std::vector<std::uint8_t> out;
  for (const auto& row : rows)
    for (std::uint8_t value : row) {
      // A byte with both top bits set is read as a run count, so a pixel of 192 or more needs a
      // count of one before it: 200 is written as C1h C8h.
      if (value >= 192) out.push_back(0xC1);
      out.push_back(value);
    }
  return out;
}

// A binary PPM (P6, maxval 255) as ImageMagick writes it.
struct Ppm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// Returns an empty Ppm, with width 0, when the file is missing, of another kind or cut short.
// Callers must check the width before using the pixels.
Ppm read_ppm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  Ppm ppm;
  int maxval = 0;
  // Reads one header number, first skipping white space and any comment lines that start with '#'.
  auto field = [&](int& v) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> v;
  };
  field(ppm.width);
  field(ppm.height);
  field(maxval);
  // Exactly one white space byte separates maxval from the pixels. Skipping with std::ws here
  // would also swallow leading pixel bytes that happen to equal a space or a newline.
  in.get();
  if (magic != "P6" || maxval != 255) return {};
  ppm.rgb.resize(static_cast<std::size_t>(ppm.width) * ppm.height * 3);
  in.read(reinterpret_cast<char*>(ppm.rgb.data()), static_cast<std::streamsize>(ppm.rgb.size()));
  if (!in) return {};
  return ppm;
}

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::filesystem::path kData = std::filesystem::path(MODE13_TEST_DATA_DIR) / "pcx_data";

}  // namespace

// Fixture whose load wraps load_pcx with checks that hold for every load, good or bad, so the
// tests only state what is special about their file.
class PcxTest : public testing_support::MachineTest {
 protected:
  static constexpr std::uint8_t kUntouched = 0x2A;
  // Must not be 0, since the unused part of a picture block is expected to be zero and the two
  // have to be told apart.
  static constexpr std::uint8_t kSentinel = 0xA5;

  void SetUp() override {
    MachineTest::SetUp();
    palette.fill(kUntouched);
  }

  // Loads the file with every byte of the allocator's memory set to a
  // sentinel first, so that a store outside the picture shows afterwards.
  BlockAddress load(const std::filesystem::path& path) {
    std::uint8_t* arena = m().linear(kArenaStart, kArenaBytes);
    std::fill(arena, arena + kArenaBytes, kSentinel);
    // Counted before the load so that the checks work whether or not earlier blocks are still
    // held: success must add exactly one, failure none.
    const std::size_t blocks_before = m().dos_memory().live_blocks();
    BlockAddress block = load_pcx(run(), path.string(), palette);
    EXPECT_EQ(m().files().take_result(), 0) << "an I/O error was left pending";
    if (block.is_nil()) {
      EXPECT_EQ(m().dos_memory().live_blocks(), blocks_before) << "a failed load kept its block";
    } else {
      EXPECT_EQ(m().dos_memory().live_blocks(), blocks_before + 1);
      // Set on success only. After a failed load, picture still points at the block of an earlier
      // load, and it must not be read once its block has been freed.
      picture = block_bytes(run(), block, kPictureBytes);
      // A segment counts units of 16 bytes, so shifting left by 4 gives the linear address, which
      // is comparable with kArenaStart.
      std::uint32_t start = std::uint32_t{block.segment} << 4;
      bool outside_untouched = true;
      for (std::uint32_t a = kArenaStart; a < kArenaStart + kArenaBytes; ++a)
        if ((a < start || a >= start + kPictureBytes) && arena[a - kArenaStart] != kSentinel)
          outside_untouched = false;
      EXPECT_TRUE(outside_untouched) << "the load wrote outside its picture block";
    }
    return block;
  }
  // Uses the same file name each time, so a second load in one test replaces the first file.
  BlockAddress load(const PcxFile& file) { return load(write_file("test.pcx", file.bytes())); }

  // Meaningful only if palette was filled with kUntouched since the last successful load, which
  // overwrites it.
  bool palette_untouched() const {
    return std::all_of(palette.begin(), palette.end(), [](std::uint8_t v) { return v == kUntouched; });
  }

  static constexpr std::uint32_t kArenaStart = std::uint32_t{pc::DosMemory::kDefaultFirst} << 4;
  static constexpr std::uint32_t kArenaBytes =
      (std::uint32_t{pc::DosMemory::kDefaultEnd} - pc::DosMemory::kDefaultFirst) << 4;

  Palette palette{};
  const std::uint8_t* picture = nullptr;
};

TEST_F(PcxTest, StatusTellsWhyALoadFailed) {
  PcxFile good;
  good.xmax = 3;
  good.ymax = 1;
  good.data = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::uint8_t> good_bytes = good.bytes();
  // Copies the good file, applies one change and returns the bytes, so each case differs from a
  // loadable file only in what its lambda sets.
  auto with = [&](auto change) {
    PcxFile f = good;
    change(f);
    return f.bytes();
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint8_t status;
  };
  std::vector<Case> cases = {
      {"a good file", good_bytes, kPcxLoaded},
      {"empty file", {}, kPcxBadFormat},
      {"shorter than the header", std::vector<std::uint8_t>(good_bytes.begin(), good_bytes.begin() + 100),
       kPcxBadFormat},
      {"1 bit per pixel", with([](PcxFile& f) { f.bits_per_pixel = 1; }), kPcxBadFormat},
      {"2 bits per pixel", with([](PcxFile& f) { f.bits_per_pixel = 2; }), kPcxBadFormat},
      {"4 bits per pixel", with([](PcxFile& f) { f.bits_per_pixel = 4; }), kPcxBadFormat},
      {"24 bits per pixel", with([](PcxFile& f) { f.bits_per_pixel = 24; }), kPcxBadFormat},
      {"Xmax 320", with([](PcxFile& f) { f.xmax = 320; }), kPcxBadFormat},
      {"Ymax 200", with([](PcxFile& f) { f.ymax = 200; }), kPcxBadFormat},
      {"Xmax FFFFh", with([](PcxFile& f) { f.xmax = 0xFFFF; }), kPcxBadFormat},
      {"3 planes of 8 bits (24-bit colour)", with([](PcxFile& f) { f.planes = 3; }), kPcxBadFormat},
      {"4 planes", with([](PcxFile& f) { f.planes = 4; }), kPcxBadFormat},
      {"0 planes", with([](PcxFile& f) { f.planes = 0; }), kPcxBadFormat},
      {"first byte 0", with([](PcxFile& f) { f.manufacturer = 0; }), kPcxBadFormat},
      {"first byte 0Bh", with([](PcxFile& f) { f.manufacturer = 0x0B; }), kPcxBadFormat},
      {"ImageMagick's 24-bit file, whose byte at size - 769 is 12",
       read_bytes(kData / "imagemagick_24bit_70x120.pcx"), kPcxBadFormat},
      {"Xmax 319 and Ymax 199 are fine", with([](PcxFile& f) { f.xmax = 319; f.ymax = 199; }), kPcxLoaded},
      {"not run-length encoded", with([](PcxFile& f) { f.encoding = 0; }), kPcxNotEncoded},
      {"the depth is checked before the encoding",
       with([](PcxFile& f) { f.encoding = 0; f.bits_per_pixel = 4; }), kPcxBadFormat},
      {"so are the planes", with([](PcxFile& f) { f.encoding = 0; f.planes = 3; }), kPcxBadFormat},
      {"no palette marker", with([](PcxFile& f) { f.marker = 10; }), kPcxNoPalette},
      {"no palette at all", with([](PcxFile& f) { f.with_palette = false; }), kPcxNoPalette},
      {"a header and nothing else", with([](PcxFile& f) { f.data.clear(); f.with_palette = false; }),
       kPcxNoPalette},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases that load overwrite the palette, so it is refilled before each one.
    palette.fill(kUntouched);
    BlockAddress block = load(write_file("case.pcx", c.bytes));
    EXPECT_EQ(pcx_status(run()), c.status);
    EXPECT_EQ(block.is_nil(), c.status != kPcxLoaded);
    if (c.status != kPcxLoaded) {
      EXPECT_TRUE(palette_untouched());
    } else {
      // Freed at once so that successful cases do not pile up in the arena.
      EXPECT_TRUE(free_block(run(), block));
    }
  }

  EXPECT_TRUE(load(scratch() / "missing.pcx").is_nil());
  EXPECT_EQ(pcx_status(run()), kPcxNotOpened);
  // A name that exists but is a directory has to be reported like a missing file.
  std::filesystem::create_directory(scratch() / "folder.pcx");
  EXPECT_TRUE(load(scratch() / "folder.pcx").is_nil());
  EXPECT_EQ(pcx_status(run()), kPcxNotOpened);
  // Still holds after the loop because its last case fails and so leaves the freshly filled
  // palette alone.
  EXPECT_TRUE(palette_untouched());
}

TEST_F(PcxTest, TooLittleMemoryFailsWithStatus2AndTakesNoBlock) {
  PcxFile f;
  f.data = {7};
  auto path = write_file("one.pcx", f.bytes());
  // One paragraph of 16 bytes short of the 64000 a picture needs. load_pcx is called directly
  // because the fixture's load fills and scans the default arena, not this one.
  m().dos_memory().set_arena(0x1000, 0x1000 + 3999);  // 63984 bytes
  EXPECT_TRUE(load_pcx(run(), path.string(), palette).is_nil());
  EXPECT_EQ(pcx_status(run()), kPcxNoMemory);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
  EXPECT_TRUE(palette_untouched());
  EXPECT_EQ(m().files().take_result(), 0);

  m().dos_memory().set_arena(0x1000, 0x1000 + 4000);  // exactly 64000 is enough
  EXPECT_FALSE(load_pcx(run(), path.string(), palette).is_nil());
  EXPECT_EQ(pcx_status(run()), kPcxLoaded);
}

TEST_F(PcxTest, A100x50PictureFillsTheTopLeftCornerOfAZeroBlock) {
  std::vector<std::vector<std::uint8_t>> rows(50, std::vector<std::uint8_t>(100));
  // Values run from 1 to 250 and are never 0, so a pixel that was not stored cannot pass for a
  // correct one. Some need the run-of-one form: x = 30, y = 0 gives 211, written as C1h D3h.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) rows[y][x] = static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 250);
  PcxFile f;
  f.xmax = 99;
  f.ymax = 49;
  f.data = encode_rows(rows);
  ASSERT_FALSE(load(f).is_nil());
  // Mismatches are counted so that a broken decoder gives one failure instead of up to 64000.
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      std::uint8_t expected = (x < 100 && y < 50) ? rows[y][x] : 0;
      if (picture[y * 320 + x] != expected) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PcxTest, RunLengthRule) {
  PcxFile f;
  f.xmax = 3;
  f.ymax = 2;
  f.data = {
      5, 0xC0, 0x77, 6, 0xC2, 9,  // row 0: a count of 0 takes its value byte and stores nothing
      0xC6, 0xC8,                  // row 1: six copies of 200; the run is not split at the row end
      1, 2, 3, 4,                  // row 2 starts two bytes late
  };
  ASSERT_FALSE(load(f).is_nil());
  EXPECT_EQ(std::vector<int>(picture, picture + 5), (std::vector<int>{5, 6, 9, 9, 0}));
  // The run of six passes Xmax, which is 3, and its last two copies stay visible at columns 4 and
  // 5.
  EXPECT_EQ(std::vector<int>(picture + 320, picture + 327), (std::vector<int>{200, 200, 200, 200, 200, 200, 0}));
  // Row 1 ended at offset 326 instead of 324. The usual step of 320 - 4 = 316 from there gives
  // 642, two past the row's start at 640, and row 2 still takes four pixels of its own.
  EXPECT_EQ(std::vector<int>(picture + 640, picture + 647), (std::vector<int>{0, 0, 1, 2, 3, 4, 0}));
}

TEST_F(PcxTest, PaletteBytesLoseTheirLowTwoBits) {
  PcxFile f;
  f.data = {0};
  // The cast wraps at 256, so entry 400 holds 144 and is expected as 36.
  for (int i = 0; i < 768; ++i) f.colours[i] = static_cast<std::uint8_t>(i);
  f.colours[0] = 255;
  f.colours[1] = 3;
  // The last palette byte gets a value that differs from its neighbours' pattern: 4 >> 2 is 1,
  // which shows the final entry is read and in place.
  f.colours[767] = 4;
  ASSERT_FALSE(load(f).is_nil());
  EXPECT_EQ(palette[0], 63);
  EXPECT_EQ(palette[1], 0);
  EXPECT_EQ(palette[2], 0);  // 2 >> 2
  EXPECT_EQ(palette[400], (400 & 0xFF) >> 2);
  EXPECT_EQ(palette[767], 1);
}

TEST_F(PcxTest, ImageDataThatEndsEarlyLeavesZerosAndStillLoads) {
  // The image data runs to the end of the file: after ten pixels the
  // decoder reads the marker and the 768 palette bytes (all 0) as pixels,
  // then finds the end of the file and every further byte is 0.
  PcxFile f;
  f.xmax = 319;
  f.ymax = 199;
  // All ten values are below 192, as is the marker, so each byte stands for one pixel and the
  // offsets below can be counted directly.
  f.data = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  ASSERT_FALSE(load(f).is_nil());
  EXPECT_EQ(pcx_status(run()), kPcxLoaded);
  EXPECT_EQ(picture[9], 20);
  EXPECT_EQ(picture[10], 12);  // the marker
  EXPECT_TRUE(std::all_of(picture + 11, picture + kPictureBytes, [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(reader_eof(run()));
  EXPECT_EQ(reader_status(run()), 2);
}

TEST_F(PcxTest, RunsPastTheEndOfTheBlockAreDropped) {
  PcxFile f;
  f.xmax = 319;
  f.ymax = 199;
  // FFh is a run of 63. Five runs give 315 pixels, too few for a row of 320, so each row takes a
  // sixth and ends at 378. Over 200 rows that makes 75600 bytes, 11600 more than the block holds;
  // load checks that none of them land outside it.
  for (int i = 0; i < 200 * 6; ++i) f.data.insert(f.data.end(), {0xFF, 0x33});  // 378 bytes a row
  ASSERT_FALSE(load(f).is_nil());
  EXPECT_EQ(picture[0], 0x33);
  EXPECT_EQ(picture[kPictureBytes - 1], 0x33);
}

TEST_F(PcxTest, PaddedScanLinesAreSkippedSoOddWidthsLoadUpright) {
  // Three pixels a row in scan lines of four bytes, as many writers store
  // odd widths. The second line's run starts in the first line's padding.
  PcxFile f;
  f.xmax = 2;
  f.ymax = 2;
  f.bytes_per_line = 4;
  f.data = {1, 2, 3, 0xC3, 9, 5, 0,  // line 0: 1 2 3 [9]; line 1: 9 9 5 [0]
            0xC1, 0xEE, 7, 8, 0xC1, 0xFA};     // line 2: 238 7 8 [250]
  ASSERT_FALSE(load(f).is_nil());
  EXPECT_EQ(std::vector<int>(picture, picture + 4), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(std::vector<int>(picture + 320, picture + 324), (std::vector<int>{9, 9, 5, 0}));
  EXPECT_EQ(std::vector<int>(picture + 640, picture + 644), (std::vector<int>{238, 7, 8, 0}));

  // A bytes-per-line of Xmax + 1, less, or 0 changes nothing: the rows are Xmax + 1 bytes.
  for (int bytes_per_line : {3, 1, 0}) {
    SCOPED_TRACE(bytes_per_line);
    PcxFile g;
    g.xmax = 2;
    g.ymax = 1;
    g.bytes_per_line = bytes_per_line;
    g.data = {1, 2, 3, 4, 5, 6};
    BlockAddress block = load(g);
    ASSERT_FALSE(block.is_nil());
    EXPECT_EQ(std::vector<int>(picture + 320, picture + 323), (std::vector<int>{4, 5, 6}));
    free_block(run(), block);
  }
}

TEST_F(PcxTest, MalformedFilesFailOrLoadWithinTheBlock) {
  // Truncated anywhere: every prefix length around the interesting places.
  auto whole = read_bytes(kData / "imagemagick_70x46.pcx");
  ASSERT_GT(whole.size(), 1000u);
  std::vector<std::size_t> lengths = {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 66, 67, 127, 128, 129, 130};
  for (std::size_t n = 131; n < whole.size(); n += 61) lengths.push_back(n);
  for (std::size_t back = 1; back <= 770; back += (back < 10 || back > 760) ? 1 : 97)
    lengths.push_back(whole.size() - back);
  for (std::size_t n : lengths) {
    SCOPED_TRACE(n);
    BlockAddress block = load(write_file("cut.pcx", {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)}));
    // A cut file can still load: the marker is looked for 769 bytes before the end, and a
    // shortened file may happen to hold a 12 there.
    EXPECT_TRUE(pcx_status(run()) == kPcxBadFormat || pcx_status(run()) == kPcxNoPalette ||
                pcx_status(run()) == kPcxLoaded)
        << int(pcx_status(run()));
    if (!block.is_nil()) free_block(run(), block);
  }

  // Random image data behind plausible headers, padded lines of every
  // length included.
  std::mt19937 random(1993);
  // The generator has a fixed seed and its raw output is used, so every run of the test builds the
  // same forty files.
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    PcxFile f;
    f.xmax = trial % 2 ? 319 : static_cast<int>(random() % 320);
    f.ymax = trial % 3 ? 199 : static_cast<int>(random() % 200);
    // Every fourth trial takes the largest value the header word can hold; the others may fall
    // below or above the picture's width.
    f.bytes_per_line = trial % 4 == 0 ? 65535 : static_cast<int>(random() % 700);
    f.data.resize(random() % 90000);
    // Three bytes in four get both top bits set, which makes run counts common and pushes runs
    // across line ends and the end of the block.
    for (auto& b : f.data) b = static_cast<std::uint8_t>(random() % 4 ? random() | 0xC0 : random());
    BlockAddress block = load(f);
    // However wild the image data, the header and palette are good, so the load must succeed.
    EXPECT_FALSE(block.is_nil());
    free_block(run(), block);
  }
}

// Files written by ImageMagick and netpbm decode to the pixels ImageMagick
// reads from them. tests/pcx_data/make_fixtures.sh regenerates both.
TEST_F(PcxTest, FilesFromOtherWritersDecodeAsImageMagickReadsThem) {
  for (const char* name : {"imagemagick_70x46", "imagemagick_69x45", "imagemagick_320x48", "netpbm_55x41"}) {
    SCOPED_TRACE(name);
    Ppm expected = read_ppm(kData / (std::string(name) + ".ppm"));
    ASSERT_GT(expected.width, 0);
    BlockAddress block = load(kData / (std::string(name) + ".pcx"));
    ASSERT_FALSE(block.is_nil()) << int(pcx_status(run()));
    std::vector<std::uint8_t> actual(expected.rgb.size());
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y)
      for (int x = 0; x < expected.width; ++x) {
        // The PPM packs its rows at the picture's own width, while rows in the block are always
        // 320 apart, so the two need separate offsets.
        std::size_t i = (static_cast<std::size_t>(y) * expected.width + x) * 3;
        const std::uint8_t* colour = &palette[3 * picture[y * 320 + x]];
        for (int k = 0; k < 3; ++k) {
          // Widens 6 bits to 8 by repeating the top two bits at the bottom, so 63 becomes 255
          // rather than 252. Used only for the picture written on failure.
          actual[i + k] = static_cast<std::uint8_t>(colour[k] << 2 | colour[k] >> 4);
          // Compared at 6 bits, because the low two bits of each colour are gone after loading.
          if (colour[k] != expected.rgb[i + k] >> 2) ++wrong;
        }
      }
    bool outside_zero = true;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if ((x >= expected.width || y >= expected.height) && picture[y * 320 + x] != 0) outside_zero = false;
    EXPECT_TRUE(outside_zero);
    EXPECT_EQ(wrong, 0);
    if (wrong != 0) {
      auto out = kData / (std::string(name) + "-ACTUAL.png");
      recording::write_rgb_png(out.string(), expected.width, expected.height, actual);
      ADD_FAILURE() << "decoded picture written to " << out;
    }
    free_block(run(), block);
  }
}

TEST_F(PcxTest, TheSamplePictureLoadsWhole) {
  indexed_images::Image image = samples::sample_pcx_image();
  BlockAddress block = load(write_file("sample.pcx", indexed_images::encode_pcx(image)));
  ASSERT_FALSE(block.is_nil());
  // Both sides are walked without a row stride, which is right only because the sample's rows are
  // as wide as the screen's 320.
  EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), picture));
  for (std::size_t i = 0; i < 768; ++i) ASSERT_EQ(palette[i], image.palette[i] >> 2) << i;
}

TEST_F(PcxTest, AFileWithNoImageDataIsNotAskedAgainAfterItsEnd) {
  // 897 bytes: the header, then the marker and the palette, which the decoder
  // takes as the first 769 pixels; the other 63231 come after the end.
  PcxFile f;
  f.xmax = 319;
  f.ymax = 199;
  ASSERT_FALSE(load(f).is_nil());
  EXPECT_TRUE(reader_eof(run()));
  // The header, the marker, the palette, the buffer's one fill and the read
  // that found the end.
  EXPECT_LE(m().files().block_reads(), 5);
}

class ByteReaderTest : public testing_support::MachineTest {};

TEST_F(ByteReaderTest, HandsOutTheFileThenZerosWithTheEndFlagged) {
  std::vector<std::uint8_t> bytes(5000);
  // i * 31 alone repeats every 256 bytes. Adding i / 256 makes byte 256 a 1 where byte 0 is 0, so
  // a buffer handed out twice or skipped shows up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
  File file(run());
  ASSERT_TRUE(open_for_read(file, write_file("bytes", bytes).string()));
  file.seek(100);
  reset_reader(run());
  bool same = true;
  for (std::size_t i = 100; i < bytes.size(); ++i) {
    if (read_byte(run(), file) != bytes[i]) same = false;
    // The end may be flagged only by a read past the last byte, not by the read that returns it.
    if (reader_eof(run())) same = false;
  }
  EXPECT_TRUE(same);
  // Past the end the file is asked once, then no more.
  const std::int64_t reads_before_the_end = m().files().block_reads();
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(read_byte(run(), file), 0);
    EXPECT_TRUE(reader_eof(run()));
    EXPECT_EQ(reader_status(run()), 2);
  }
  EXPECT_EQ(m().files().block_reads(), reads_before_the_end + 1);
  // A fresh start on the same file clears the flags with the next byte, and
  // asks the file again.
  file.seek(4999);
  // Drops what the reader still holds from before the seek, its end flag included; otherwise the
  // next read would go on returning 0.
  reset_reader(run());
  EXPECT_EQ(read_byte(run(), file), bytes[4999]);
  // One more than after the end was found: this single refill fetches the last byte.
  EXPECT_EQ(m().files().block_reads(), reads_before_the_end + 2);
  EXPECT_FALSE(reader_eof(run()));
  EXPECT_EQ(reader_status(run()), 0);
  close_file(file);
}
