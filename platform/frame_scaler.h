#pragma once
// Fits the 320x200 mode-13h picture into a window of any size: 4:3 (a
// pixel 1.2 times as tall as wide), centred between black bars, and sharp.
// Each source pixel covers an even block of the picture (3.6 window rows
// stay 3.6 rows, not alternately 3 and 4); a window pixel that straddles the
// edge of two blocks takes their colours in proportion to its area in each,
// so only edges are blended and nothing inside a pixel is blurred. This is
// what an integer upscale followed by a filtered fit gives, done in one pass.

#include <cstdint>
#include <vector>

#include "platform/dac_colour.h"
#include "platform/hardware.h"

namespace pc {

class FrameScaler {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };

  // The window's size in pixels. Computes the picture's place and the
  // per-column and per-row weights.
  void set_target(int width, int height);
  const Rect& picture() const { return picture_; }

  // Draws video memory into 32-bit pixels whose four bytes are 8-bit
  // channels in any order; colour[i] is DAC entry i in that format.
  void draw(const std::uint8_t* vram, const std::uint32_t colour[256], std::uint32_t black,
            std::uint32_t* pixels, int pitch_bytes);

 private:
  // Window pixel i of an axis takes source pixel first[i] with weight
  // weight[i] (0..256) and source pixel first[i] + 1 with the rest.
  struct Tap {
    int first;
    int weight;
  };
  static std::vector<Tap> taps(int source, int target);
  // Across a row: each window column's source column, and the columns
  // that straddle an edge, which blend two source pixels.
  struct Edge {
    int column;
    int first;
    int weight;
  };
  const std::uint32_t* expanded_row(int y, const std::uint8_t* vram, const std::uint32_t* colour);

  int width_ = 0, height_ = 0;
  Rect picture_;
  std::vector<Tap> rows_;
  std::vector<std::uint16_t> column_source_;
  std::vector<Edge> column_edges_;
  int columns_per_pixel_ = 0;  // when the picture is a whole multiple of 320 wide
  // The last two source rows scaled across, and which rows they are.
  std::vector<std::uint32_t> row_cache_[2];
  int cached_row_[2] = {-1, -1};
};

}  // namespace pc
