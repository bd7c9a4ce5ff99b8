#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "programs/gyrate4/tga.h"
#include "recording/image_files.h"
#include "support/memblock.h"
#include "test_support.h"

namespace {

using support::BlockAddress;
using support::Palette;

// A TGA file put together field by field.
struct Tga {
  // Its length is stored in one header byte, so at most 255 characters can be declared correctly.
  std::string id;
  std::uint8_t map_type = 1;
  std::uint8_t image_type = 1;
  std::uint16_t map_first = 0;
  std::uint16_t map_length = 256;
  std::uint8_t entry_bits = 24;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t descriptor = 32;
  std::vector<std::uint8_t> map;     // the colour map's bytes as stored
  std::vector<std::uint8_t> pixels;  // the image data as stored

  // Lays the parts out in file order: an 18-byte header, the id, the colour map, the pixels.
  // Header bytes 8 to 11 stay zero. The sizes of map and pixels are not checked against the
  // header, so a test can declare more or less data than it stores.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> f(18, 0);
    // Header words are stored low byte first: 300 (012Ch) becomes 2Ch, 01h.
    auto word = [&](int at, std::uint16_t v) {
      f[at] = static_cast<std::uint8_t>(v);
      f[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    f[0] = static_cast<std::uint8_t>(id.size());
    f[1] = map_type;
    f[2] = image_type;
    word(3, map_first);
    word(5, map_length);
    f[7] = entry_bits;
    word(12, width);
    word(14, height);
    // The pixel depth is fixed at 8 here; a test that wants another depth patches byte 16 of the
    // result.
    f[16] = 8;
    f[17] = descriptor;
    for (char c : id) f.push_back(static_cast<std::uint8_t>(c));
    f.insert(f.end(), map.begin(), map.end());
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
  }
};

// The fixed layout: 256 entries of blue, green, red; entry i is (b i, g 255 - i, r i ^ 5Ah).
Tga fixed_layout(std::uint16_t width, std::uint16_t height, std::uint8_t descriptor) {
  Tga t;
  t.width = width;
  t.height = height;
  t.descriptor = descriptor;
  for (int i = 0; i < 256; ++i)
    t.map.insert(t.map.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(i ^ 0x5A)});
  return t;
}

// A path that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TgaTest : public testing_support::MachineTest {
 protected:
  BlockAddress load(const Tga& t) { return load_file(write_file("t.tga", t.bytes()).string()); }
  BlockAddress load_file(const std::string& path) { return gyrate4::tga::load_tga(run(), path, palette_); }
  const std::uint8_t* texture(BlockAddress b) {
    return support::block_bytes(run(), b, gyrate4::tga::kTextureBytes);
  }

  // Leaves the memory the next 65536-byte block will get full of fill, and
  // the bytes after it full of fill + 1.
  void prefill(std::uint8_t fill) {
    BlockAddress b = support::alloc_block(run(), gyrate4::tga::kTextureBytes);
    std::memset(support::block_bytes(run(), b, gyrate4::tga::kTextureBytes), fill, gyrate4::tga::kTextureBytes);
    std::memset(support::block_bytes(run(), b, gyrate4::tga::kTextureBytes + 4096) + gyrate4::tga::kTextureBytes,
                fill + 1, 4096);
    support::free_block(run(), b);
  }

  // Three bytes an entry: red, green, blue. power_on does not reset it, so a test that checks for
  // untouched entries fills it with a known value first.
  Palette palette_{};
};

TEST_F(TgaTest, ColourMapEntryBecomesRedGreenBlueInSixBits) {
  Tga t = fixed_layout(1, 1, 32);
  t.map[7 * 3 + 0] = 40;   // blue
  t.map[7 * 3 + 1] = 80;   // green
  t.map[7 * 3 + 2] = 252;  // red
  t.pixels = {7};
  BlockAddress b = load(t);
  ASSERT_FALSE(b.is_nil());
  // Entry 7 starts at byte 7 * 3 = 21. The file stores blue, green, red in 8 bits; the palette
  // holds red, green, blue in 6, so 252 >> 2 = 63, 80 >> 2 = 20 and 40 >> 2 = 10.
  EXPECT_EQ(palette_[21], 63);
  EXPECT_EQ(palette_[22], 20);
  EXPECT_EQ(palette_[23], 10);
  EXPECT_EQ(texture(b)[0], 7);
}

TEST_F(TgaTest, RowOrderFollowsTheTopLeftOriginBit) {
  struct Case {
    std::uint8_t descriptor;
    bool top_first;
  };
  // 40 is the top-left origin plus 8 attribute bits; 48 adds right-to-left, ignored.
  for (Case c : {Case{32, true}, Case{0, false}, Case{40, true}, Case{8, false}, Case{48, true}}) {
    // A fresh machine for each descriptor, so the block of the case before is not still allocated.
    power_on();
    m().set_console(nullptr);
    Tga t = fixed_layout(4, 3, c.descriptor);
    t.pixels = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};  // file rows 1, 2, 3
    BlockAddress b = load(t);
    const std::uint8_t* tex = texture(b);
    // Texture rows are 256 bytes apart whatever the picture's width. Stored row 1 lands in row 0
    // when the top comes first, else in row height - 1 = 2.
    EXPECT_EQ(tex[0], c.top_first ? 1 : 3) << "descriptor " << int{c.descriptor};
    // The middle row is the same in both orders, which pins the row spacing separately from the
    // direction.
    EXPECT_EQ(tex[256], 2) << "descriptor " << int{c.descriptor};
    EXPECT_EQ(tex[512 + 3], c.top_first ? 3 : 1) << "descriptor " << int{c.descriptor};
  }
}

TEST_F(TgaTest, SmallPictureFillsTheTopLeftAndLeavesTheRest) {
  // Both sides are below 256, so a loader that stepped by the picture's width instead of 256 would
  // put row 1 at byte 200 and fail.
  Tga t = fixed_layout(200, 100, 32);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) t.pixels.push_back(static_cast<std::uint8_t>(x ^ y));
  prefill(0xAA);
  const std::uint8_t* tex = texture(load(t));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // x ^ y stays below 256 for these sizes, so the stored byte equals the int compared here.
      const bool inside = x < 200 && y < 100;
      ASSERT_EQ(tex[y * 256 + x], inside ? (x ^ y) : 0xAA) << x << ", " << y;
    }
}

TEST_F(TgaTest, TallPictureWrapsRowsModulo256) {
  // Each row holds its number in two bytes.
  for (std::uint8_t descriptor : {32, 0}) {
    power_on();
    Tga t = fixed_layout(2, 300, descriptor);
    for (int i = 0; i < 300; ++i) {
      // The row number counts from the top of the picture. In a bottom-first file the first stored
      // row is the lowest, 299.
      const int row = descriptor == 32 ? i : 299 - i;
      // Low byte, then high byte, since 300 row numbers do not fit in one: row 299 is stored as
      // 2Bh, 01h. The width of 2 is there to hold the pair.
      t.pixels.push_back(static_cast<std::uint8_t>(row));
      t.pixels.push_back(static_cast<std::uint8_t>(row >> 8));
    }
    const std::uint8_t* tex = texture(load(t));
    for (int r = 0; r < 256; ++r) {
      // Top first, later rows overwrite: rows 0..43 hold 256..299. Bottom
      // first, the top rows come last: the Texture holds rows 0..255.
      const int expected = descriptor == 32 && r < 44 ? r + 256 : r;
      ASSERT_EQ(tex[r * 256] | (tex[r * 256 + 1] << 8), expected)
          << "descriptor " << int{descriptor} << " row " << r;
    }
  }
}

TEST_F(TgaTest, NoFileOrNoMemoryGivesNilAndLeavesThePalette) {
  // A value the load would not leave in all entries, so a palette changed before the failure would
  // be noticed.
  palette_.fill(33);
  const Palette before = palette_;
  EXPECT_TRUE(load_file((scratch() / "missing.tga").string()).is_nil());
  EXPECT_EQ(palette_, before);

  // The file itself is good, so the first load below can fail only for lack of memory.
  Tga t = fixed_layout(1, 1, 32);
  t.pixels = {0};
  const std::string path = write_file("t.tga", t.bytes()).string();
  // The arena bounds are in 16-byte paragraphs: 4095 of them fall 16 bytes short of the block.
  m().dos_memory().set_arena(0x1000, 0x1000 + 4095);  // 65520 bytes
  EXPECT_TRUE(load_file(path).is_nil());
  EXPECT_EQ(palette_, before);
  // The failed load must hold no block, and the next line checks that it leaves no pending file
  // error for the program to trip over.
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
  EXPECT_EQ(m().files().take_result(), 0);

  m().dos_memory().set_arena(0x1000, 0x1000 + 4096);  // exactly 65536 is enough
  EXPECT_FALSE(load_file(path).is_nil());
}

// Files that cannot be 8-bit colour-mapped pictures: nil, the palette and the
// memory as they were, no block kept, no I/O error left behind.
TEST_F(TgaTest, FilesThatAreNotEightBitColourMappedPicturesFailToLoad) {
  Tga good = fixed_layout(2, 2, 32);
  good.pixels = {1, 2, 3, 4};
  const std::vector<std::uint8_t> good_bytes = good.bytes();
  // Copies the good file and lets the case alter header bytes in the copy, so what the case names
  // is all that differs from a file that loads.
  auto with = [&](auto change) {
    std::vector<std::uint8_t> f = good_bytes;
    change(f);
    return f;
  };
  // The first n bytes of the good file; n must not exceed its size, 18 + 768 + 4 = 790.
  auto first = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good_bytes.begin(), good_bytes.begin() + n);
  };
  const std::string dir = std::string(MODE13_TEST_DATA_DIR) + "/tga_data/";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"an empty file", {}},
      {"one byte", first(1)},
      {"17 bytes of header", first(17)},
      {"image type 0 (no image)", with([](auto& f) { f[2] = 0; })},
      {"image type 2 (true colour)", with([](auto& f) { f[2] = 2; })},
      {"image type 3 (grey)", with([](auto& f) { f[2] = 3; })},
      {"image type 10 (run-length true colour)", with([](auto& f) { f[2] = 10; })},
      {"image type 11 (run-length grey)", with([](auto& f) { f[2] = 11; })},
      {"image type 33", with([](auto& f) { f[2] = 33; })},
      {"pixel depth 16", with([](auto& f) { f[16] = 16; })},
      {"pixel depth 24, run-length", with([](auto& f) { f[2] = 9; f[16] = 24; })},
      {"pixel depth 0", with([](auto& f) { f[16] = 0; })},
      {"ImageMagick's true-colour file", read_all(dir + "im_truecolour.tga")},
      {"ImageMagick's grey file", read_all(dir + "im_grey.tga")},
  };
  // The cases share one machine with no power_on between them, so a block or an error left by one
  // case is still there to be seen in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    palette_.fill(33);
    const Palette before = palette_;
    prefill(0x5C);
    // The snapshot is taken after prefill and covers the whole address space, the block's future
    // memory included. A load that wrote pixels first and rejected the file afterwards would
    // differ from it.
    std::vector<std::uint8_t> memory_before(m().linear(0, pc::kAddressSpaceBytes),
                                            m().linear(0, pc::kAddressSpaceBytes) + pc::kAddressSpaceBytes);
    EXPECT_TRUE(load_file(write_file("bad.tga", c.bytes).string()).is_nil());
    EXPECT_EQ(palette_, before);
    EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
    EXPECT_EQ(m().files().take_result(), 0);
    EXPECT_TRUE(std::equal(memory_before.begin(), memory_before.end(), m().linear(0, pc::kAddressSpaceBytes)))
        << "a failed load changed the machine's memory";
  }
  // The unaltered file still loads after all the failures, which shows both that the base of the
  // cases was valid and that the failures did no lasting harm.
  EXPECT_FALSE(load_file(write_file("good.tga", good_bytes).string()).is_nil());
}

TEST_F(TgaTest, WideRowsKeepTheirFirst256BytesAndNothingLeavesTheBlock) {
  Tga t = fixed_layout(300, 256, 32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 300; ++x) t.pixels.push_back(static_cast<std::uint8_t>(x * 3 + y));
  prefill(0x11);
  BlockAddress b = load(t);
  const std::uint8_t* tex = texture(b);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) ASSERT_EQ(tex[y * 256 + x], static_cast<std::uint8_t>(x * 3 + y));
  const std::uint8_t* after =
      support::block_bytes(run(), b, gyrate4::tga::kTextureBytes + 4096) + gyrate4::tga::kTextureBytes;
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(after[i], 0x12) << "byte " << i << " past the block";
}

TEST_F(TgaTest, HeightZeroReadsNoRows) {
  Tga t = fixed_layout(256, 0, 0);
  t.pixels.assign(1000, 5);
  prefill(0x77);
  BlockAddress b = load(t);
  ASSERT_FALSE(b.is_nil());
  for (std::uint32_t i = 0; i < gyrate4::tga::kTextureBytes; ++i) ASSERT_EQ(texture(b)[i], 0x77);
}

TEST_F(TgaTest, IdFieldAndColourMapPlacementAreHonoured) {
  struct Case {
    std::string id;
    std::uint16_t first, length;
    std::uint8_t bits;
  };
  // The id moves the map from byte 18 to 18 + its length, 23 for "hello". 32-bit entries carry a
  // fourth byte to skip. A map of 4 from entry 254 reaches 257, so its last two entries have no
  // place in the palette.
  for (const Case& c : {Case{"hello", 10, 3, 24}, Case{"", 0, 16, 32}, Case{"x", 254, 4, 24},
                        Case{"", 0, 256, 24}}) {
    SCOPED_TRACE("first " + std::to_string(c.first) + " length " + std::to_string(c.length) +
                 " bits " + std::to_string(c.bits));
    power_on();
    Tga t;
    t.id = c.id;
    t.map_first = c.first;
    t.map_length = c.length;
    t.entry_bits = c.bits;
    t.width = 3;
    t.height = 1;
    for (int k = 0; k < c.length; ++k) {
      // Stored entry k has blue k, which tells which file entry reached a palette entry.
      t.map.insert(t.map.end(), {static_cast<std::uint8_t>(k), 100, 200});
      if (c.bits == 32) t.map.push_back(0xFF);
    }
    t.pixels = {9, 8, 7};
    palette_.fill(50);
    BlockAddress b = load(t);
    for (int e = 0; e < 256; ++e) {
      // Palette entries outside the declared range keep their value. With first 10 and length 3,
      // entries 10 to 12 come from k = 0 to 2.
      const bool mapped = e >= c.first && e < c.first + c.length;
      const int k = e - c.first;
      ASSERT_EQ(palette_[3 * e], mapped ? 200 >> 2 : 50) << "entry " << e;
      ASSERT_EQ(palette_[3 * e + 1], mapped ? 100 >> 2 : 50) << "entry " << e;
      ASSERT_EQ(palette_[3 * e + 2], mapped ? k >> 2 : 50) << "entry " << e;
    }
    // The pixels follow the whole map as stored, including entries that were dropped; skipping too
    // few map bytes would show map data here.
    EXPECT_EQ(texture(b)[0], 9);
    EXPECT_EQ(texture(b)[2], 7);
  }
}

TEST_F(TgaTest, RunLengthPacketsDecodeAcrossRows) {
  Tga t = fixed_layout(5, 2, 0);
  // Image type 9 is the run-length form of a colour-mapped picture.
  t.image_type = 9;
  // A run of seven 9s crosses from the first stored row into the second;
  // a raw packet of three ends it.
  t.pixels = {0x80 | 6, 9, 2, 1, 2, 3};
  const std::uint8_t* tex = texture(load(t));
  // The ten pixels split 5 and 5: the run of seven fills the first stored row and two pixels of
  // the next, and the raw 1, 2, 3 completes it. Descriptor 0 puts the first stored row at the
  // bottom, texture row 1.
  const std::uint8_t bottom[] = {9, 9, 9, 9, 9}, top[] = {9, 9, 1, 2, 3};
  EXPECT_EQ(std::memcmp(tex + 256, bottom, 5), 0);  // stored first, bottom row
  EXPECT_EQ(std::memcmp(tex, top, 5), 0);
}

// Run-length image data made of random packets (runs and raw packets of 1 to
// 128 pixels; the first a run, the second a raw packet of at least 2), with
// where each packet starts, so a case can cut the file inside one.
struct Packets {
  struct Packet {
    // Offset in bytes of the packet's header byte.
    std::size_t start;
    std::uint32_t count;
    bool run;
  };
  std::vector<std::uint8_t> bytes;
  std::vector<Packet> packets;
  // The middle one of the packets that are runs (or raw packets of 2 or more).
  const Packet& middle(bool run) const {
    // At least one packet of the wanted kind must exist, which random_packets ensures by its first
    // two. Raw packets of one pixel are passed over because a cut at half their count would keep
    // no pixel. The reference returned points into packets and lasts as long as they do.
    std::vector<const Packet*> kind;
    for (const Packet& p : packets)
      if (p.run == run && (run || p.count >= 2)) kind.push_back(&p);
    return *kind[kind.size() / 2];
  }
};

Packets random_packets(std::uint64_t pixels, std::uint32_t seed) {
  std::mt19937 random(seed);
  Packets p;
  // Adds whole packets until the pixels are covered, so the last one may run past the requested
  // number. The same seed gives the same packets, which makes a failure repeatable.
  for (std::uint64_t n = 0; n < pixels || p.packets.size() < 2;) {
    // About a quarter of the packets are forced to the full 128, so the longest length comes up
    // often.
    std::uint32_t count = random() % 4 == 0 ? 128 : 1 + random() % 128;
    const bool run = p.packets.empty() || (p.packets.size() > 1 && random() % 2 == 0);
    if (p.packets.size() == 1) count = std::max<std::uint32_t>(count, 2);
    p.packets.push_back({p.bytes.size(), count, run});
    // The top bit marks a run and the low seven bits hold count - 1: a run of 128 is FFh, a raw
    // packet of 3 is 02h. One value byte follows a run, count bytes follow a raw packet.
    p.bytes.push_back(static_cast<std::uint8_t>((run ? 0x80 : 0) | (count - 1)));
    for (std::uint32_t k = 0; k < (run ? 1 : count); ++k)
      p.bytes.push_back(static_cast<std::uint8_t>(random()));
    n += count;
  }
  return p;
}

// The Texture as a decoder that places one pixel at a time would leave it:
// pixel n of the stream at column n mod width of file row n div width, kept
// when the column is below 256, until the picture or the data ends.
std::vector<std::uint8_t> per_pixel_texture(const std::vector<std::uint8_t>& data, std::uint32_t width,
                                            std::uint32_t height, bool top_first, std::uint8_t fill) {
  std::vector<std::uint8_t> texture(gyrate4::tga::kTextureBytes, fill);
  const std::uint64_t total = std::uint64_t{width} * height;
  std::uint64_t n = 0;
  auto put = [&](std::uint8_t pixel) {
    const std::uint64_t i = n / width, x = n % width;
    const std::uint64_t r = top_first ? i : height - 1 - i;
    if (x < 256) texture[(r * 256) % gyrate4::tga::kTextureBytes + x] = pixel;
    ++n;
  };
  std::size_t at = 0;
  while (n < total && at < data.size()) {
    const std::uint8_t packet = data[at++];
    const std::uint32_t count = (packet & 0x7F) + 1;
    if (packet & 0x80) {
      if (at == data.size()) break;
      const std::uint8_t value = data[at++];
      for (std::uint32_t k = 0; k < count && n < total; ++k) put(value);
    } else {
      for (std::uint32_t k = 0; k < count && n < total && at < data.size(); ++k) put(data[at++]);
    }
  }
  return texture;
}

TEST_F(TgaTest, RunLengthDataFillsTheTextureAsOnePixelAtATimeWould) {
  struct Size {
    std::uint32_t width, height;
  };
  // Narrow rows that one packet spans several of, widths either side of
  // 256, heights past 256 that wrap, and a picture declared 65535 x 65535.
  const Size sizes[] = {{1, 600}, {5, 3}, {37, 300}, {255, 256}, {256, 256},
                        {257, 20}, {300, 260}, {700, 9}, {65535, 65535}};
  enum End { kWhole, kExtraData, kInsideARawPacket, kBeforeARunsValue, kHalfWay, kNoData };
  std::uint32_t seed = 7;
  for (const Size& size : sizes)
    for (std::uint8_t descriptor : {32, 0})
      for (End end : {kWhole, kExtraData, kInsideARawPacket, kBeforeARunsValue, kHalfWay, kNoData}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", descriptor " +
                     std::to_string(descriptor) + ", end " + std::to_string(end));
        power_on();
        // The big picture gets 300000 pixels of data: far from its end.
        const std::uint64_t pixels = std::min<std::uint64_t>(std::uint64_t{size.width} * size.height, 300000);
        Packets p = random_packets(pixels + (end == kExtraData ? 1000 : 0), ++seed);
        std::vector<std::uint8_t> data = p.bytes;
        if (end == kInsideARawPacket) data.resize(p.middle(false).start + 1 + p.middle(false).count / 2);
        if (end == kBeforeARunsValue) data.resize(p.middle(true).start + 1);
        if (end == kHalfWay) data.resize(data.size() / 2);
        if (end == kNoData) data.clear();

        Tga t = fixed_layout(static_cast<std::uint16_t>(size.width), static_cast<std::uint16_t>(size.height),
                             descriptor);
        t.image_type = 9;
        t.pixels = data;
        prefill(0x3C);
        const BlockAddress b = load(t);
        ASSERT_FALSE(b.is_nil());
        const auto expected = per_pixel_texture(data, size.width, size.height, descriptor == 32, 0x3C);
        const std::uint8_t* tex = texture(b);
        std::size_t first_wrong = gyrate4::tga::kTextureBytes;
        for (std::size_t i = 0; i < gyrate4::tga::kTextureBytes && first_wrong == gyrate4::tga::kTextureBytes; ++i)
          if (tex[i] != expected[i]) first_wrong = i;
        EXPECT_EQ(first_wrong, gyrate4::tga::kTextureBytes)
            << "texel (" << first_wrong % 256 << ", " << first_wrong / 256 << ") differs";
      }
}

TEST_F(TgaTest, FilesThatEndEarlyLoadAsFarAsTheyGo) {
  for (std::uint8_t type : {1, 9}) {
    power_on();
    Tga t = fixed_layout(256, 256, 32);
    t.image_type = type;
    if (type == 1)
      t.pixels.assign(300, 4);
    else
      t.pixels = {0x80 | 127, 4, 0x80 | 127, 4, 0x80 | 43, 4, 0x80 | 127};  // the last run lacks its pixel
    prefill(0x66);
    BlockAddress b = load(t);
    ASSERT_FALSE(b.is_nil());
    // Both types carry 300 pixels, the run-length one as 128 + 128 + 44. That is row 0 and 44
    // texels of row 1; the rest of the first four rows must keep the fill.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(texture(b)[i], i < 300 ? 4 : 0x66) << "type " << int{type} << " byte " << i;
    EXPECT_EQ(m().files().take_result(), 0);
  }
}

// Files from ImageMagick and netpbm against what ImageMagick reads from them.

// A binary PPM (P6, maxval 255, comments allowed).
struct Ppm {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};
Ppm read_ppm(const std::string& path) {
  std::vector<std::uint8_t> f = read_all(path);
  // Skips the two-byte P6 mark without checking it.
  std::size_t at = 2;
  // Skips white space and # comments, then reads decimal digits, leaving at on the first byte
  // after the number.
  auto number = [&] {
    for (;;) {
      while (at < f.size() && std::isspace(f[at])) ++at;
      if (at < f.size() && f[at] == '#')
        while (at < f.size() && f[at] != '\n') ++at;
      else
        break;
    }
    int n = 0;
    while (at < f.size() && std::isdigit(f[at])) n = n * 10 + (f[at++] - '0');
    return n;
  };
  Ppm p;
  p.width = number();
  p.height = number();
  number();  // maxval
  // Exactly one white-space byte separates maxval from the pixels. Skipping more could swallow
  // pixel bytes that happen to have a white-space value.
  ++at;
  p.rgb.assign(f.begin() + static_cast<std::ptrdiff_t>(at), f.end());
  return p;
}

// The parameter is a fixture's base name: NAME.tga is loaded and NAME.expected.ppm holds the
// colours to expect.
class TgaFromOtherWriters : public TgaTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TgaFromOtherWriters, LoadsWhatImageMagickReads) {
  const std::string dir = std::string(MODE13_TEST_DATA_DIR) + "/tga_data/";
  const std::string name = GetParam();
  const Ppm expected = read_ppm(dir + name + ".expected.ppm");
  // Stops here when the PPM is not of its declared size, since the loop below indexes it without a
  // check.
  ASSERT_EQ(expected.rgb.size(), std::size_t(expected.width) * expected.height * 3);
  BlockAddress b = load_file(dir + name + ".tga");
  ASSERT_FALSE(b.is_nil());
  const std::uint8_t* tex = texture(b);
  std::vector<std::uint8_t> actual_rgb;
  bool same = true;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      for (int c = 0; c < 3; ++c) {
        // Compares colours, not indices, in the palette's 6 bits, so the expected 8-bit values
        // lose their low two. The indexing needs pictures of at most 256 by 256.
        const std::uint8_t v = palette_[tex[y * 256 + x] * 3 + c];
        // Back to 8 bits for the PNG: 63 becomes 252.
        actual_rgb.push_back(static_cast<std::uint8_t>(v << 2));
        same = same && v == expected.rgb[(std::size_t(y) * expected.width + x) * 3 + c] >> 2;
      }
  if (!same) {
    const std::string actual = dir + name + "-ACTUAL.png";
    recording::write_rgb_png(actual, expected.width, expected.height, actual_rgb);
    ADD_FAILURE() << name << ": decoded pixels differ; the actual picture is in " << actual;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TgaFromOtherWriters,
                         ::testing::Values("im_palette", "im_palette_topleft", "pam_rle",
                                           "pam_norle"));

}  // namespace
