// The frame loop: colours first (during the retrace), then the picture.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "programs/plasma/plasma.h"
#include "programs/plasma/play.h"
#include "support/cpu.h"
#include "support/keyboard.h"
#include "support/screen.h"

namespace plasma {

namespace {
// The machine's words are stored low byte first, as the host's are.
static_assert(std::endian::native == std::endian::little);
constexpr int kColoursPerFrame = 255;
constexpr int kGroupsPerRow = kPictureWidth / 4;
constexpr std::uint32_t kWindowRecordBytes = 4;

std::uint32_t little_endian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The 765 bytes of colour entries frame .. frame + 254. Near the end of the
// sequence the entries past its last one come from its start again, so the
// upload never reads outside the block.
const std::uint8_t* frame_colours(const std::uint8_t* sequence, int frame,
                                  std::array<std::uint8_t, 3 * kColoursPerFrame>& wrapped) {
  if (frame + kColoursPerFrame <= kColourEntries) return sequence + 3 * frame;
  for (int i = 0; i < kColoursPerFrame; ++i)
    std::memcpy(&wrapped[3 * i], sequence + 3 * ((frame + i) % kColourEntries), 3);
  return wrapped.data();
}

// One 240-byte window row at map_segment:start. Offsets are 16-bit, so a
// row that runs past offset FFFFh continues at offset 0 of the same segment;
// such a row is gathered group by group into spare.
const std::uint8_t* window_row(support::Run& run, std::uint16_t map_segment, std::uint16_t start,
                               std::array<std::uint8_t, kPictureWidth>& spare) {
  if (start <= 0x10000 - kPictureWidth)
    return support::block_bytes(run, {map_segment, start}, kPictureWidth);
  for (int g = 0; g < kGroupsPerRow; ++g) {
    auto offset = static_cast<std::uint16_t>(start + 4 * g);
    std::memcpy(&spare[4 * g], support::block_bytes(run, {map_segment, offset}, 4), 4);
  }
  return spare.data();
}

// Where neither window's rows run past offset FFFFh and the map's rows do
// not run past segment FFFFh, both windows are plain runs of memory 512
// bytes a row: one pointer each for the whole picture, and rows whose 32-bit
// sums the compiler turns into vector additions.
bool windows_are_plain(std::uint16_t map_segment, std::uint16_t first, std::uint16_t second) {
  const std::uint32_t last_row_segment = std::uint32_t{map_segment} + 32 * (kPictureRows - 1);
  const std::uint32_t last_byte = last_row_segment * 16 + std::max(first, second) + kPictureWidth;
  return first <= 0x10000 - kPictureWidth && second <= 0x10000 - kPictureWidth &&
         last_row_segment <= 0xFFFF && last_byte <= pc::kAddressSpaceBytes;
}

[[gnu::always_inline]] inline void sum_plain_windows(support::Run& run, std::uint16_t map_segment,
                                                     std::uint16_t first, std::uint16_t second,
                                                     std::uint8_t* screen) {
  constexpr std::uint32_t kSpan = kMapStride * (kPictureRows - 1) + kPictureWidth;
  const std::uint8_t* a = support::block_bytes(run, {map_segment, first}, kSpan);
  const std::uint8_t* b = support::block_bytes(run, {map_segment, second}, kSpan);
  std::uint8_t* out = screen + kPictureLeft;
  for (int r = 0; r < kPictureRows; ++r) {
    for (int g = 0; g < kGroupsPerRow; ++g) {
      std::uint32_t x, y;
      std::memcpy(&x, a + 4 * g, 4);
      std::memcpy(&y, b + 4 * g, 4);
      x += y;
      std::memcpy(out + 4 * g, &x, 4);
    }
    a += kMapStride;
    b += kMapStride;
    out += support::kScreenWidth;
  }
}
}  // namespace

// Row r of the picture: each group of four pixels is one 32-bit sum, so a
// pixel's carry goes into the pixel to its right and the group's last carry
// is lost.
void sum_windows_reference(support::Run& run, std::uint16_t map_segment, std::uint16_t first,
                           std::uint16_t second, std::uint8_t* screen) {
  std::array<std::uint8_t, kPictureWidth> spare_a{}, spare_b{};
  for (int r = 0; r < kPictureRows; ++r) {
    // A map row is 512 bytes, 32 paragraphs: the next row is 32 segments on.
    auto row_segment = static_cast<std::uint16_t>(map_segment + 32 * r);
    const std::uint8_t* a = window_row(run, row_segment, first, spare_a);
    const std::uint8_t* b = window_row(run, row_segment, second, spare_b);
    std::uint8_t* out = screen + 320 * r + kPictureLeft;
    for (int g = 0; g < kGroupsPerRow; ++g) {
      std::uint32_t sum = little_endian32(a + 4 * g) + little_endian32(b + 4 * g);
      out[4 * g] = static_cast<std::uint8_t>(sum);
      out[4 * g + 1] = static_cast<std::uint8_t>(sum >> 8);
      out[4 * g + 2] = static_cast<std::uint8_t>(sum >> 16);
      out[4 * g + 3] = static_cast<std::uint8_t>(sum >> 24);
    }
  }
}

void sum_windows_portable(support::Run& run, std::uint16_t map_segment, std::uint16_t first,
                          std::uint16_t second, std::uint8_t* screen) {
  if (windows_are_plain(map_segment, first, second))
    sum_plain_windows(run, map_segment, first, second, screen);
  else
    sum_windows_reference(run, map_segment, first, second, screen);
}

#if defined(__x86_64__)
// The same loop in vectors twice as wide as the build's baseline ones.
[[gnu::target("avx2")]] void sum_windows_avx2(support::Run& run, std::uint16_t map_segment,
                                              std::uint16_t first, std::uint16_t second,
                                              std::uint8_t* screen) {
  if (windows_are_plain(map_segment, first, second))
    sum_plain_windows(run, map_segment, first, second, screen);
  else
    sum_windows_reference(run, map_segment, first, second, screen);
}
#else
void sum_windows_avx2(support::Run& run, std::uint16_t map_segment, std::uint16_t first,
                      std::uint16_t second, std::uint8_t* screen) {
  sum_windows_portable(run, map_segment, first, second, screen);
}
#endif

void sum_windows(support::Run& run, std::uint16_t map_segment, std::uint16_t first,
                 std::uint16_t second, std::uint8_t* screen) {
  if (support::cpu_has_avx2())
    sum_windows_avx2(run, map_segment, first, second, screen);
  else
    sum_windows_portable(run, map_segment, first, second, screen);
}

void play_plasma(State& s) {
  const std::uint8_t* sequence = support::block_bytes(s.run, s.palette_sequence, kPaletteBytes);
  const std::uint8_t* windows = support::block_bytes(s.run, s.window_offsets, kWindowBytes);
  std::array<std::uint8_t, 3 * kColoursPerFrame> wrapped{};
  s.frame_index = 0;
  for (;;) {
    support::wait_in_retrace(s.run);
    support::upload_colours(s.run, 1, kColoursPerFrame,
                            frame_colours(sequence, s.frame_index, wrapped));
    const std::uint8_t* record = windows + kWindowRecordBytes * s.frame_index;
    auto a = static_cast<std::uint16_t>(record[0] | record[1] << 8);
    auto b = static_cast<std::uint16_t>(record[2] | record[3] << 8);
    sum_windows(s.run, s.plasma_map.segment, a, static_cast<std::uint16_t>(a + b + 4),
                s.run.machine.video_memory());
    if (++s.frame_index >= kFrameCount) s.frame_index = 0;
    if (support::console_input_ready(s.run)) return;
  }
}

}  // namespace plasma
