#pragma once
// Refines a palette by k-means (Lloyd's iterations) over a picture's distinct
// colours, weighted by their pixel counts, with every entry kept on the DAC
// grid: each colour goes to its nearest entry, each entry moves to the grid
// colour nearest the mean of its colours (the best grid colour for them, as
// the error is a sum over channels). Neither step can raise the squared
// error. An entry left with no colours moves to the colour that is worst
// served, so every entry keeps earning its place.

#include <vector>

#include "tools/picture/colour_histogram.h"
#include "tools/picture/rgb_image.h"
#include "tools/picture/wu_quantiser.h"

namespace picture {

inline constexpr int kMaxRefinements = 32;

// At most size entries, from the starting means (snapped to the grid) and
// entries that start empty; entries that end with no colours are left out.
std::vector<Rgb> refine_palette(const std::vector<ColourCount>& histogram,
                                const std::vector<MeanColour>& start, int size);

}  // namespace picture
