// The frame loop: colours first (during the retrace), then the picture.

#include <array>
#include <cstring>

#include "platform/machine.h"
#include "programs/plasma/plasma.h"
#include "support/keyboard.h"
#include "support/screen.h"

namespace plasma {

namespace {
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
const std::uint8_t* window_row(std::uint16_t map_segment, std::uint16_t start,
                               std::array<std::uint8_t, kPictureWidth>& spare) {
  if (start <= 0x10000 - kPictureWidth) return support::block_bytes({map_segment, start}, kPictureWidth);
  for (int g = 0; g < kGroupsPerRow; ++g) {
    auto offset = static_cast<std::uint16_t>(start + 4 * g);
    std::memcpy(&spare[4 * g], support::block_bytes({map_segment, offset}, 4), 4);
  }
  return spare.data();
}

// Row r of the picture: each group of four pixels is one 32-bit sum, so a
// pixel's carry goes into the pixel to its right and the group's last carry
// is lost.
void draw_frame(std::uint16_t first, std::uint16_t second) {
  std::uint8_t* screen = pc::machine().video_memory();
  std::array<std::uint8_t, kPictureWidth> spare_a{}, spare_b{};
  for (int r = 0; r < kPictureRows; ++r) {
    // A map row is 512 bytes, 32 paragraphs: the next row is 32 segments on.
    auto row_segment = static_cast<std::uint16_t>(state().plasma_map.segment + 32 * r);
    const std::uint8_t* a = window_row(row_segment, first, spare_a);
    const std::uint8_t* b = window_row(row_segment, second, spare_b);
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
}  // namespace

void play_plasma() {
  State& s = state();
  const std::uint8_t* sequence = support::block_bytes(s.palette_sequence, kPaletteBytes);
  const std::uint8_t* windows = support::block_bytes(s.window_offsets, kWindowBytes);
  std::array<std::uint8_t, 3 * kColoursPerFrame> wrapped{};
  s.frame_index = 0;
  for (;;) {
    support::wait_in_retrace();
    support::upload_colours(1, kColoursPerFrame, frame_colours(sequence, s.frame_index, wrapped));
    const std::uint8_t* record = windows + kWindowRecordBytes * s.frame_index;
    auto a = static_cast<std::uint16_t>(record[0] | record[1] << 8);
    auto b = static_cast<std::uint16_t>(record[2] | record[3] << 8);
    draw_frame(a, static_cast<std::uint16_t>(a + b + 4));
    if (++s.frame_index >= kFrameCount) s.frame_index = 0;
    if (support::console_input_ready()) return;
  }
}

}  // namespace plasma
