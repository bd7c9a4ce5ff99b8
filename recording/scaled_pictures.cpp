/*
 * Renders one 320x200 indexed frame for a picture file, as RGB or as palette indices. The RGB path
 * lets the scaler draw 32-bit pixels, then packs them to three bytes each; the indexed path
 * samples the source itself, inside the rectangle the scaler's place() returns.
 */
#include "recording/scaled_pictures.h"

#include <stdexcept>

#include "display/dac_colour.h"
#include "display/frame_scaler.h"
#include "recording/image_files.h"

namespace recording {

std::vector<std::uint8_t> scaled_rgb(const std::uint8_t* vram, const std::uint8_t* dac, PictureSize size) {
  // Red sits in the low byte, so the shifts by 8 * c below yield red, green, blue on any byte
  // order.
  const auto colour = display::dac_colours(dac, [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16;
  });
  display::FrameScaler scaler;
  scaler.set_stores(display::FrameScaler::Stores::plain);
  scaler.set_target(size.width, size.height, size.placement);
  std::vector<std::uint32_t> pixels(std::size_t(size.width) * size.height);
  scaler.draw(vram, colour.data(), 0, pixels.data(), size.width * static_cast<int>(sizeof(std::uint32_t)));
  std::vector<std::uint8_t> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<std::uint8_t>(pixels[i] >> (8 * c));
  return rgb;
}

std::vector<std::uint8_t> replicated_indices(const std::uint8_t* vram, PictureSize size) {
  // Bars would also put x - p.x outside the picture, and the column outside the source row.
  if (!has_no_bars(size)) throw std::invalid_argument("replicated_indices: the picture leaves bars");
  const display::FrameScaler::Rect p = display::FrameScaler::place(size.width, size.height, size.placement);
  // Output pixel x's centre, x + 1/2, is (x - p.x + 1/2) * 320 / p.w source pixels in.
  std::vector<int> column(size.width);
  for (int x = 0; x < size.width; ++x)
    column[x] = static_cast<int>((2 * std::int64_t{x - p.x} + 1) * pc::kScreenWidth / (2 * std::int64_t{p.w}));
  std::vector<std::uint8_t> out(std::size_t(size.width) * size.height);
  for (int y = 0; y < size.height; ++y) {
    // Doubling keeps the half pixel in whole numbers: at 320x240, y = 2 gives 1000 / 480 and y = 3
    // gives 1400 / 480, both row 2.
    const int source =
        static_cast<int>((2 * std::int64_t{y - p.y} + 1) * pc::kScreenHeight / (2 * std::int64_t{p.h}));
    const std::uint8_t* in = vram + source * pc::kScreenWidth;
    std::uint8_t* row = out.data() + std::size_t(y) * size.width;
    for (int x = 0; x < size.width; ++x) row[x] = in[column[x]];
  }
  return out;
}

void write_picture_png(const std::string& path, const std::uint8_t* vram, const std::uint8_t* dac,
                       PictureSize size) {
  // Placement counts too: 320x200 with fill is not kExactFrame and comes out as RGB.
  if (size == kExactFrame)
    write_png(path, vram, dac);
  else
    write_rgb_png(path, size.width, size.height, scaled_rgb(vram, dac, size));
}

}  // namespace recording
