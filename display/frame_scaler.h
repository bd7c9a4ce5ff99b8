#pragma once
// Fits the 320x200 mode-13h picture into a window of any size: 4:3 (a
// pixel 1.2 times as tall as wide), centred between black bars, and sharp.
// Each source pixel covers an even block of the picture (3.6 window rows
// stay 3.6 rows, not alternately 3 and 4); a window pixel that straddles the
// edge of two blocks takes their colours in proportion to its area in each,
// so only edges are blended and nothing inside a pixel is blurred. This is
// what an integer upscale followed by a filtered fit gives, done in one pass.
//
// Each source row is scaled across once, into a row of our own that stays
// in the cache; each window row is then written once, straight from it (or
// from the blend of two of them), by streaming stores where the CPU has
// them: a window surface is memory the display server reads next.

#include <cstdint>
#include <vector>

#include "display/dac_colour.h"
#include "machine/hardware.h"

namespace display {

class FrameScaler {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  // How window rows are stored. The same bytes either way; plain stores go
  // through the cache.
  enum class Stores { streaming, plain };

  // Where the picture goes: inside the window between black bars, or over
  // all of it, cropped at two sides (a video or picture of another shape).
  enum class Placement { fit, fill };

  // The largest 4:3 rectangle that fits a window of this size, centred.
  static Rect fit(int width, int height);
  // The smallest 4:3 rectangle that covers it, centred: x or y is then
  // negative, or both 0 when the window is 4:3.
  static Rect cover(int width, int height);
  static Rect place(int width, int height, Placement placement) {
    return placement == Placement::fit ? fit(width, height) : cover(width, height);
  }

  // The window's size in pixels. Computes the picture's place and the
  // per-column and per-row weights.
  void set_target(int width, int height, Placement placement = Placement::fit);
  const Rect& picture() const { return picture_; }
  void set_stores(Stores stores) { stores_ = stores; }

  // Draws video memory into 32-bit pixels whose four bytes are 8-bit
  // channels in any order; colour[i] is DAC entry i in that format. The
  // whole window: the picture and the black bars around it.
  void draw(const std::uint8_t* vram, const std::uint32_t colour[256], std::uint32_t black,
            std::uint32_t* pixels, int pitch_bytes);
  // The picture alone, for a window whose bars are black already.
  void draw_picture(const std::uint8_t* vram, const std::uint32_t colour[256],
                    std::uint32_t* pixels, int pitch_bytes);

 private:
  // Window pixel i of an axis takes source pixel first[i] with weight
  // weight[i] (0..256) and source pixel first[i] + 1 with the rest.
  struct Tap {
    int first;
    int weight;
  };
  static std::vector<Tap> taps(int source, int target);
  // Across a row: the runs of window columns that lie inside one source
  // pixel, and the columns that straddle an edge, which blend two.
  struct Run {
    int column;
    int count;
    int first;
  };
  struct Edge {
    int column;
    int first;
    int weight;
  };
  const std::uint32_t* mapped_row(int y, const std::uint8_t* vram, const std::uint32_t* colour);
  const std::uint32_t* expanded_row(int y, const std::uint8_t* vram, const std::uint32_t* colour);
  const std::uint32_t* blended_row(const Tap& t, const std::uint8_t* vram, const std::uint32_t* colour);
  const std::uint32_t* blended_source(const Tap& t, const std::uint8_t* vram,
                                      const std::uint32_t* colour);
  bool write_direct(std::uint32_t* out, const Tap& t, const std::uint8_t* vram,
                    const std::uint32_t* colour);
  std::uint32_t* line(std::uint32_t* pixels, int pitch_bytes, int row) const;

  int width_ = 0, height_ = 0;
  Rect picture_;
  Stores stores_ = Stores::streaming;
  std::vector<Tap> rows_;
  std::vector<Run> column_runs_;
  std::vector<Edge> column_edges_;
  // At a whole-number scale across (or one and a half), the row scaled by it.
  void (*repeater_)(const std::uint32_t*, std::uint32_t*) = nullptr;
  bool whole_scale_ = false;
  int direct_scale_ = 0;  // 3 or 4: window rows written straight from source colours
  // The last two source rows through the DAC and scaled across, and which
  // rows they are.
  std::uint32_t mapped_[2][pc::kScreenWidth];
  int mapped_y_[2] = {-1, -1};
  std::vector<std::uint32_t> row_cache_[2];
  int cached_row_[2] = {-1, -1};
  std::uint32_t blended_source_[pc::kScreenWidth];
  std::vector<std::uint32_t> blended_row_;
};

}  // namespace display
