#pragma once
// Finds the palette entry nearest a colour (squared distance in RGB; ties go
// to the lowest index). Entries are kept sorted by r + g + b: two colours
// whose sums differ by s are at least s / sqrt(3) apart, so the search walks
// outward from the query's sum and stops on each side once no closer entry
// can follow.

#include <vector>

#include "tools/picture/rgb_image.h"

namespace picture {

class NearestColour {
 public:
  explicit NearestColour(const std::vector<Rgb>& palette);

  struct Match {
    int index;
    double distance;  // squared
  };
  Match find(double r, double g, double b) const;

 private:
  struct Entry {
    double sum;
    double r, g, b;
    int index;
  };
  std::vector<Entry> entries_;
};

}  // namespace picture
