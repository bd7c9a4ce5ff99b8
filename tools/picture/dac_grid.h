#pragma once
// The programs keep the top 6 bits of each 8-bit palette value, and the DAC
// shows level l (0..63) as display::dac_to_8bit(l). The quantiser chooses its
// colours among those 64 values per channel, so that it (and the dithering)
// works with what the screen will show. The two low bits, which the
// programs drop, are then free to bring the file's value closer to the
// colours it stands for, for any other reader of the file.

#include <cstdint>

#include "tools/picture/rgb_image.h"

namespace picture {

// The value of the 64 the DAC can show that lies nearest v (0..255).
std::uint8_t nearest_dac_value(double v);

// Each channel on the grid.
Rgb nearest_dac_colour(double r, double g, double b);

// The value nearest v that keeps the top 6 bits of shown.
std::uint8_t with_fine_bits(std::uint8_t shown, double v);

}  // namespace picture
