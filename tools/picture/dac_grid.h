#pragma once
// The programs keep the top 6 bits of each 8-bit palette value, and the DAC
// shows level l (0..63) as pc::dac_to_8bit(l). A palette the quantiser makes
// holds only those 64 values per channel, so the file says exactly what the
// screen shows and dithering corrects for the 6-bit steps as well.

#include <cstdint>

#include "tools/picture/rgb_image.h"

namespace picture {

// The value of the 64 the DAC can show that lies nearest v (0..255).
std::uint8_t nearest_dac_value(double v);

// Each channel on the grid.
Rgb nearest_dac_colour(double r, double g, double b);

}  // namespace picture
