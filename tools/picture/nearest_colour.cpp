/*
 * Sorts the palette once by channel sum, then answers each query by walking up and down from the
 * query's own sum. Both walks share one best match, so what the first finds shortens the second.
 */
#include "tools/picture/nearest_colour.h"

#include <algorithm>
#include <limits>

namespace picture {

NearestColour::NearestColour(const std::vector<Rgb>& palette) {
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb& c = palette[i];
    entries_.push_back({static_cast<double>(c.r + c.g + c.b), static_cast<double>(c.r),
                        static_cast<double>(c.g), static_cast<double>(c.b), static_cast<int>(i)});
  }
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.sum != b.sum ? a.sum < b.sum : a.index < b.index;
  });
}

NearestColour::Match NearestColour::find(double r, double g, double b) const {
  // An empty palette leaves this as it is, so the index returned is -1.
  Match best{-1, std::numeric_limits<double>::infinity()};
  const double sum = r + g + b;
  auto consider = [&](const Entry& e) {
    double dr = e.r - r, dg = e.g - g, db = e.b - b;
    double d = dr * dr + dg * dg + db * db;
    if (d < best.distance || (d == best.distance && e.index < best.index)) best = {e.index, d};
  };
  // Entries whose sum lies further than this from the query's cannot be
  // nearer than the best so far (the margin only makes the cut later).
  auto out_of_reach = [&](const Entry& e) {
    double s = e.sum - sum;
    // With a best squared distance of 12 the cut is at 36: a sum 6 away is still tried, one 7 away
    // is not. While the best is infinite, nothing is cut.
    return s * s > 3 * best.distance * (1 + 1e-9) + 1e-9;
  };
  auto middle = std::lower_bound(entries_.begin(), entries_.end(), sum,
                                 [](const Entry& e, double s) { return e.sum < s; });
  for (auto it = middle; it != entries_.end() && !out_of_reach(*it); ++it) consider(*it);
  for (auto it = middle; it != entries_.begin();) {
    --it;
    if (out_of_reach(*it)) break;
    consider(*it);
  }
  return best;
}

}  // namespace picture
