#pragma once
// A frame as a picture file shows it: 4:3 and sharp at any size, or the
// exact 320x200 frame. The RGB form goes through the window's own scaler
// (display/frame_scaler); the indexed form, for a GIF, repeats each source
// pixel (the one under each output pixel's centre), so it keeps the DAC's
// 256 colours as its palette.

#include <cstdint>
#include <string>
#include <vector>

#include "display/frame_scaler.h"

namespace recording {

using Placement = display::FrameScaler::Placement;

// A picture file's size, and how the 4:3 picture takes it when it is not
// 4:3: fitted between black bars, or filling it, cropped.
struct PictureSize {
  int width = 320;
  int height = 200;
  Placement placement = Placement::fit;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
inline constexpr PictureSize kExactFrame{320, 200};
// A GIF's default: the smallest 4:3 size that keeps every one of the 320
// columns (one row in five shown twice), so the file stays about as small
// as the exact frame's; a site or a viewer enlarges it keeping 4:3.
inline constexpr PictureSize kGifSize{320, 240};
// A still picture's default (capture --png, the window's screenshot): the
// size people post, each screen pixel a 4 by 4.8 block.
inline constexpr PictureSize kPictureSize{1280, 960};

// Whether the picture fills size with no bars (width:height is 4:3).
constexpr bool is_four_by_three(PictureSize size) { return size.width * 3 == size.height * 4; }

// Whether the picture takes all of size, with no bars: as an indexed GIF,
// which has no colour of its own for them, must.
constexpr bool has_no_bars(PictureSize size) {
  return is_four_by_three(size) || size.placement == Placement::fill;
}

// width * height * 3 bytes, top row first: the picture centred 4:3, black bars
// around it or cropped when size is not 4:3.
std::vector<std::uint8_t> scaled_rgb(const std::uint8_t* vram, const std::uint8_t* dac, PictureSize size);
// width * height palette indices, each the source pixel under the output
// pixel's centre, in the scaler's geometry; size must have no bars.
std::vector<std::uint8_t> replicated_indices(const std::uint8_t* vram, PictureSize size);

// The frame as a PNG at size: the exact frame as an indexed PNG with the DAC
// as its palette, any other size scaled (8-bit RGB).
void write_picture_png(const std::string& path, const std::uint8_t* vram, const std::uint8_t* dac,
                       PictureSize size);

}  // namespace recording
