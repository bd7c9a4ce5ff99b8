/*
 * Snaps channel values to what the DAC shows, and refines a snapped value within its group of
 * four.
 */
#include "tools/picture/dac_grid.h"

#include <algorithm>
#include <cmath>

#include "display/dac_colour.h"

namespace picture {

std::uint8_t nearest_dac_value(double v) {
  int guess = static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0) * 63.0 / 255.0));
  std::uint8_t best = display::dac_to_8bit(static_cast<std::uint8_t>(guess));
  // The linear guess may not be nearest once converted, so both neighbours compete; a tie keeps
  // the earlier candidate.
  for (int level : {guess - 1, guess + 1}) {
    if (level < 0 || level > 63) continue;
    std::uint8_t value = display::dac_to_8bit(static_cast<std::uint8_t>(level));
    if (std::abs(value - v) < std::abs(best - v)) best = value;
  }
  return best;
}

Rgb nearest_dac_colour(double r, double g, double b) {
  return {nearest_dac_value(r), nearest_dac_value(g), nearest_dac_value(b)};
}

std::uint8_t with_fine_bits(std::uint8_t shown, double v) {
  // For shown 130 the range is 128 to 131, so v = 133.4 gives 131.
  int low = shown & ~3;
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(v)), low, low + 3));
}

}  // namespace picture
