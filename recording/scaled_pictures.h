#pragma once
// A frame as a picture file shows it: 4:3 and sharp at any size, or the
// exact 320x200 frame. The RGB form goes through the window's own scaler
// (display/frame_scaler); the indexed form, for a GIF, repeats each source
// pixel (the one under each output pixel's centre), so it keeps the DAC's
// 256 colours as its palette.

#include <cstdint>
#include <vector>

namespace recording {

struct PictureSize {
  int width = 320;
  int height = 200;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
inline constexpr PictureSize kExactFrame{320, 200};

// Whether the picture fills size with no bars (width:height is 4:3).
constexpr bool is_four_by_three(PictureSize size) { return size.width * 3 == size.height * 4; }

// width * height * 3 bytes, top row first: the picture centred 4:3, black bars
// around it when size is not 4:3.
std::vector<std::uint8_t> scaled_rgb(const std::uint8_t* vram, const std::uint8_t* dac, PictureSize size);
// width * height palette indices; size must be 4:3.
std::vector<std::uint8_t> replicated_indices(const std::uint8_t* vram, PictureSize size);

}  // namespace recording
