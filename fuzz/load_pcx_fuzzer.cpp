// load_pcx on any file, on a fresh machine. Beyond not crashing: the status
// says what the header and marker say, a failure keeps no block and leaves
// the caller's palette alone, a success writes nothing outside its block and
// takes the palette from the file's last 768 bytes, no I/O error is left
// pending, and the file is read in buffer-sized pieces, never per byte.
#include <algorithm>
#include <cstdint>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "machine/machine.h"
#include "support/bytereader.h"
#include "support/pcx.h"

namespace {

constexpr std::uint8_t kArenaFill = 0xA5;
constexpr std::uint8_t kPaletteFill = 0xEE;  // above 63: no loaded value looks like it

// What load_pcx must report for this file, from its header and marker.
std::uint8_t expected_status(const std::uint8_t* data, std::size_t size) {
  if (size < 128 || data[0] != 0x0A || data[65] != 1 || data[3] != 8 || fuzz::word_at(data, 8) > 319 ||
      fuzz::word_at(data, 10) > 199)
    return support::kPcxBadFormat;
  if (data[2] != 1) return support::kPcxNotEncoded;
  if (size < 769 || data[size - 769] != 12) return support::kPcxNoPalette;
  return support::kPcxLoaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FreshRun run(data, size, kArenaFill);
  pc::Machine& m = run.machine();

  // The picture's block goes where the first 64000-byte block goes.
  const support::BlockAddress first = support::alloc_block(run.support_run(), support::kPictureBytes);
  const fuzz::Range picture_range = fuzz::block_range(first, support::kPictureBytes);
  support::BlockAddress freed = first;
  support::free_block(run.support_run(), freed);
  const fuzz::MemorySnapshot before(m);

  support::Palette palette;
  palette.fill(kPaletteFill);
  support::BlockAddress picture = support::load_pcx(run.support_run(), run.file_name(), palette);
  const std::uint8_t status = support::pcx_status(run.support_run());

  fuzz::require(m.files().take_result() == 0, "an I/O error was left pending");
  fuzz::require(status == expected_status(data, size), [&] {
    return "status " + std::to_string(status) + ", the file says " + std::to_string(expected_status(data, size));
  });
  fuzz::require(picture.is_nil() == (status != support::kPcxLoaded), "the result disagrees with the status");
  fuzz::require(run.console_text().empty(), "the loader printed something");
  // Whatever the file, its picture area is the only memory the loader may touch.
  before.require_unchanged_outside({picture_range}, "the loader wrote outside its picture block");

  if (picture.is_nil()) {
    fuzz::require(fuzz::palette_holds_only(palette, kPaletteFill), "a failed load changed the palette");
    fuzz::require(m.dos_memory().live_blocks() == 0, "a failed load kept its block");
    return 0;
  }
  fuzz::require(picture == first, "the picture is not the block the check expected");
  fuzz::require(m.dos_memory().live_blocks() == 1, "a load kept more than its picture");
  for (std::size_t i = 0; i < palette.size(); ++i)
    if (palette[i] != data[size - 768 + i] >> 2)
      fuzz::fail("palette byte " + std::to_string(i) + " is not the file's");
  // The header, the marker and the palette, then one read per 4096 bytes of
  // image data and the one that finds the end.
  const std::int64_t reads_allowed = 3 + static_cast<std::int64_t>(size / support::kReaderBufferBytes) + 2;
  fuzz::require(m.files().block_reads() <= reads_allowed, [&] {
    return std::to_string(m.files().block_reads()) + " file reads for " + std::to_string(size) + " bytes";
  });
  fuzz::require(support::free_block(run.support_run(), picture), "the picture is not a live block");
  return 0;
}
