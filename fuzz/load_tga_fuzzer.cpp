// load_tga on any file, on a fresh machine. Beyond not crashing: exactly the
// files that cannot be 8-bit colour-mapped pictures fail, and a failure
// changes no memory and no palette byte and keeps no block; a success writes
// nothing outside its Texture, puts only 6-bit values in the palette, leaves
// no I/O error pending, and reads the file a row or a buffer at a time.
#include <algorithm>
#include <cstdint>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "machine/machine.h"
#include "programs/gyrate4/tga.h"

namespace {

constexpr std::uint8_t kArenaFill = 0x5A;
constexpr std::uint8_t kPaletteFill = 0xEE;  // above 63: no loaded value looks like it

bool can_be_colour_mapped(const std::uint8_t* data, std::size_t size) {
  return size >= 18 && (data[2] == 1 || data[2] == 9) && data[16] == 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FreshRun run(data, size, kArenaFill);
  pc::Machine& m = run.machine();
  const fuzz::MemorySnapshot before(m);

  support::Palette palette;
  palette.fill(kPaletteFill);
  support::BlockAddress texture = gyrate4::tga::load_tga(run.support_run(), run.file_name(), palette);

  fuzz::require(m.files().take_result() == 0, "an I/O error was left pending");
  fuzz::require(texture.is_nil() != can_be_colour_mapped(data, size),
                texture.is_nil() ? "a colour-mapped 8-bit file failed to load"
                                 : "a file that is no 8-bit colour-mapped picture loaded");
  fuzz::require(run.console_text().empty(), "the loader printed something");

  if (texture.is_nil()) {
    before.require_unchanged_outside({}, "a failed load changed memory");
    fuzz::require(fuzz::palette_holds_only(palette, kPaletteFill), "a failed load changed the palette");
    fuzz::require(m.dos_memory().live_blocks() == 0, "a failed load kept its block");
    return 0;
  }
  before.require_unchanged_outside({fuzz::block_range(texture, gyrate4::tga::kTextureBytes)},
                                   "the loader wrote outside its Texture");
  fuzz::require(m.dos_memory().live_blocks() == 1, "a load kept more than its Texture");
  fuzz::require(std::all_of(palette.begin(), palette.end(),
                            [](std::uint8_t v) { return v == kPaletteFill || v <= 63; }),
                "a palette value above 63");
  // The header, one read per colour map entry, then one per plain row or
  // per 4096 bytes of packets, and a few seeks' worth of slack.
  const std::int64_t map_entries = fuzz::word_at(data, 5);
  const std::int64_t rows = fuzz::word_at(data, 14);
  const std::int64_t reads_allowed = 1 + map_entries + rows + static_cast<std::int64_t>(size / 4096) + 2;
  fuzz::require(m.files().block_reads() <= reads_allowed, [&] {
    return std::to_string(m.files().block_reads()) + " file reads for " + std::to_string(size) + " bytes";
  });
  fuzz::require(support::free_block(run.support_run(), texture), "the Texture is not a live block");
  return 0;
}
