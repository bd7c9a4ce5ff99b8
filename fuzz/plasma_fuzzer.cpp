// plasma with any plasma.dat, on a fresh machine, for a few frames. Beyond
// not crashing: the blocks hold the file's bytes (zeros past its end), each
// frame shows the sums of its two windows with the black bars and DAC entry
// 0 untouched and the frame's colours in entries 1..255, and the run ends
// normally in text mode with every block freed and no memory outside the
// blocks and video memory changed.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "machine/input_script.h"
#include "machine/machine.h"
#include "programs/plasma/plasma.h"

namespace {

constexpr std::uint8_t kArenaFill = 0xC3;
constexpr std::int64_t kFrames = 3;

std::uint32_t little_endian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

struct Blocks {
  fuzz::Range map, windows, colours;
};

// Where plasma's three blocks go on this machine: its allocations, in order.
Blocks where_the_blocks_go(support::Run& run) {
  support::BlockAddress map = support::alloc_block(run, plasma::kMapBytes);
  support::BlockAddress windows = support::alloc_block(run, plasma::kWindowBytes);
  support::BlockAddress colours = support::alloc_block(run, plasma::kPaletteBytes);
  Blocks b{fuzz::block_range(map, plasma::kMapBytes), fuzz::block_range(windows, plasma::kWindowBytes),
           fuzz::block_range(colours, plasma::kPaletteBytes)};
  support::free_block(run, map);
  support::free_block(run, windows);
  support::free_block(run, colours);
  return b;
}

// The file's bytes from offset on, as a block of size holds them.
void require_block_holds(pc::Machine& m, const fuzz::Range& block, const std::vector<std::uint8_t>& file, std::size_t offset,
                         const char* what) {
  const std::uint8_t* memory = m.linear(block.start, block.size);
  for (std::uint32_t i = 0; i < block.size; ++i) {
    const std::uint8_t expected = offset + i < file.size() ? file[offset + i] : 0;
    if (memory[i] != expected)
      fuzz::fail(std::string(what) + " byte " + std::to_string(i) + " is not the file's");
  }
}

// Frame f as it must stand in video memory and the DAC.
void require_frame(pc::Machine& m, std::int64_t f, const Blocks& blocks) {
  const std::uint8_t* vram = m.video_memory();
  const std::uint8_t* dac = m.dac();
  const std::uint8_t* record = m.linear(blocks.windows.start + 4 * static_cast<std::uint32_t>(f), 4);
  const auto a = static_cast<std::uint16_t>(record[0] | record[1] << 8);
  const auto second = static_cast<std::uint16_t>(a + (record[2] | record[3] << 8) + 4);
  auto in_frame = [f](const std::string& what) { return "frame " + std::to_string(f) + ": " + what; };
  for (std::uint32_t r = 0; r < 200; ++r) {
    const std::uint8_t* row = vram + 320 * r;
    if (!std::all_of(row, row + 40, [](std::uint8_t v) { return v == 0; }) ||
        !std::all_of(row + 280, row + 320, [](std::uint8_t v) { return v == 0; }))
      fuzz::fail(in_frame("a black bar was drawn on in row " + std::to_string(r)));
    for (std::uint32_t g = 0; g < 60; ++g) {
      const std::uint32_t row_start = blocks.map.start + 512 * r;
      const std::uint32_t sum =
          little_endian32(m.linear(row_start + static_cast<std::uint16_t>(a + 4 * g), 4)) +
          little_endian32(m.linear(row_start + static_cast<std::uint16_t>(second + 4 * g), 4));
      if (little_endian32(row + 40 + 4 * g) != sum)
        fuzz::fail(in_frame("row " + std::to_string(r) + " group " + std::to_string(g) +
                            " is not the windows' sum"));
    }
  }
  if (dac[0] != 0 || dac[1] != 0 || dac[2] != 0) fuzz::fail(in_frame("DAC entry 0 is not black"));
  const std::uint8_t* colours = m.linear(blocks.colours.start + 3 * static_cast<std::uint32_t>(f), 3 * 255);
  for (int i = 0; i < 3 * 255; ++i)
    if (dac[3 + i] != (colours[i] & 0x3F)) fuzz::fail(in_frame("DAC entries 1..255 are not its colours"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::PlasmaFolder folder(fuzz::input_file());
  fuzz::FreshRun run(data, size, kArenaFill);
  const std::vector<std::uint8_t> bytes(data, data + size);
  pc::Machine& m = run.machine();
  const Blocks blocks = where_the_blocks_go(run.support_run());
  const fuzz::MemorySnapshot before(m);

  pc::InputScript script(m);
  script.after_wait(kFrames, pc::InputEvent::stop_request(0));
  // Frame n - 2 is on screen as wait n begins; the last one as text mode comes back.
  const pc::Subscription frames = m.on_retrace_wait_begins([&](std::int64_t n) {
    if (n == 1) {
      require_block_holds(m, blocks.map, bytes, 0, "map");
      require_block_holds(m, blocks.windows, bytes, plasma::kMapBytes, "window record");
      require_block_holds(m, blocks.colours, bytes, plasma::kMapBytes + plasma::kWindowBytes, "colour");
    } else {
      require_frame(m, n - 2, blocks);
    }
  });
  const pc::Subscription last_frame = m.on_video_mode_change([&](std::uint8_t mode) {
    if (mode == pc::kTextMode && m.retrace_waits() > 0) require_frame(m, m.retrace_waits() - 1, blocks);
  });

  int code;
  {
    const fuzz::PlasmaFolder::Inside inside(folder);
    code = plasma::run(m, {});
  }
  fuzz::require(code == 0, [&] { return "exit code " + std::to_string(code); });
  fuzz::require(run.console_text().empty(), [&] { return "plasma printed " + run.console_text(); });
  fuzz::require(m.retrace_waits() == kFrames,
                [&] { return std::to_string(m.retrace_waits()) + " frames drawn"; });
  fuzz::require(m.video_mode() == pc::kTextMode, "the run did not end in text mode");
  fuzz::require(m.dos_memory().live_blocks() == 0, "a block was left allocated");
  before.require_unchanged_outside({blocks.map, blocks.windows, blocks.colours, fuzz::video_range()},
                                   "plasma wrote outside its blocks and video memory");
  return 0;
}
