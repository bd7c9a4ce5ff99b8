#pragma once
// Xiaolin Wu's colour quantiser ("Efficient Statistical Computations for
// Optimal Color Quantization", Graphics Gems II, 1991): colours are binned
// by their top 6 bits per channel (the DAC's precision), and the box of bins
// with the largest squared error is cut in two, at the plane that leaves the
// least squared error, until there are enough boxes. Each box's colour is
// the mean of the colours in it.

#include <vector>

#include "tools/picture/colour_histogram.h"

namespace picture {

struct MeanColour {
  double r, g, b;
};

// At most max_colours means; fewer when the bins cannot be cut further.
std::vector<MeanColour> wu_palette(const std::vector<ColourCount>& histogram, int max_colours);

}  // namespace picture
