#include "tools/picture/placement.h"

#include <algorithm>
#include <cstdint>

namespace picture {

namespace {

// An aspect ratio (displayed width over height) as a fraction of integers,
// so that comparisons and pixel counts come out exact.
struct Aspect {
  std::int64_t width, height;
};

// A mode-13h pixel shows 5 wide by 6 tall.
Aspect screen_aspect(int width, int height) { return {5LL * width, 6LL * height}; }

Aspect source_aspect(int width, int height) {
  if (width == 320 && height == 200) return screen_aspect(width, height);
  return {width, height};
}

// a / b, rounded to the nearest integer (a, b > 0).
int rounded_quotient(std::int64_t a, std::int64_t b) { return static_cast<int>((2 * a + b) / (2 * b)); }

}  // namespace

Placement place(int source_width, int source_height, int output_width, int output_height,
                Framing framing) {
  Placement p;
  p.width = output_width;
  p.height = output_height;
  if (source_width == output_width && source_height == output_height) {
    p.pixel_for_pixel = true;
    return p;
  }
  Aspect source = source_aspect(source_width, source_height);
  Aspect output = screen_aspect(output_width, output_height);
  // Wider than the output: source.width / source.height > output.width / output.height.
  bool wider = source.width * output.height > output.width * source.height;
  if (framing == Framing::kFill) {
    // The shown part of the source has the output's aspect.
    if (wider) {
      double shown = static_cast<double>(output.width * source.height) /
                     static_cast<double>(source.width * output.height);
      p.left = (1 - shown) / 2;
      p.right = 1 - p.left;
    } else {
      double shown = static_cast<double>(source.width * output.height) /
                     static_cast<double>(output.width * source.height);
      p.top = (1 - shown) / 2;
      p.bottom = 1 - p.top;
    }
    return p;
  }
  // Fit: the whole source, as large as the output allows, centred. Output
  // pixels for a displayed length: widths count 5 per unit, heights 6.
  if (wider) {
    p.height = std::clamp(rounded_quotient(output.width * source.height, 6 * source.width), 1,
                          output_height);
    p.y = (output_height - p.height) / 2;
  } else {
    p.width = std::clamp(rounded_quotient(output.height * source.width, 5 * source.height), 1,
                         output_width);
    p.x = (output_width - p.width) / 2;
  }
  return p;
}

}  // namespace picture
