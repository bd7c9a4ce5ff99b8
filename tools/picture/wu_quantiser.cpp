#include "tools/picture/wu_quantiser.h"

#include <array>
#include <cstdint>

namespace picture {

namespace {

// Bins 1..64 per channel; index 0 is the zero row that the cumulative sums
// start from.
constexpr int kSide = 65;

struct Moments {
  double weight = 0, r = 0, g = 0, b = 0, squares = 0;

  Moments& operator+=(const Moments& o) {
    weight += o.weight, r += o.r, g += o.g, b += o.b, squares += o.squares;
    return *this;
  }
  Moments operator-(const Moments& o) const {
    return {weight - o.weight, r - o.r, g - o.g, b - o.b, squares - o.squares};
  }
  Moments operator+(const Moments& o) const { return Moments(*this) += o; }
  // Σ|c|² - |Σc|² / n: the squared error of the colours about their mean.
  double error() const { return weight > 0 ? squares - (r * r + g * g + b * b) / weight : 0; }
};

// Cumulative moments: cell (r, g, b) holds the sum over all bins at or below
// it on every axis, so any box's sum takes eight look-ups.
class MomentTable {
 public:
  explicit MomentTable(const std::vector<ColourCount>& histogram) : cells_(kSide * kSide * kSide) {
    for (const ColourCount& c : histogram) {
      double w = c.count;
      double r = c.colour.r, g = c.colour.g, b = c.colour.b;
      cells_[index((c.colour.r >> 2) + 1, (c.colour.g >> 2) + 1, (c.colour.b >> 2) + 1)] +=
          {w, w * r, w * g, w * b, w * (r * r + g * g + b * b)};
    }
    for (int r = 1; r < kSide; ++r)
      for (int g = 0; g < kSide; ++g)
        for (int b = 0; b < kSide; ++b) cells_[index(r, g, b)] += cells_[index(r - 1, g, b)];
    for (int r = 0; r < kSide; ++r)
      for (int g = 1; g < kSide; ++g)
        for (int b = 0; b < kSide; ++b) cells_[index(r, g, b)] += cells_[index(r, g - 1, b)];
    for (int r = 0; r < kSide; ++r)
      for (int g = 0; g < kSide; ++g)
        for (int b = 1; b < kSide; ++b) cells_[index(r, g, b)] += cells_[index(r, g, b - 1)];
  }

  const Moments& at(int r, int g, int b) const { return cells_[index(r, g, b)]; }

 private:
  static int index(int r, int g, int b) { return (r * kSide + g) * kSide + b; }
  std::vector<Moments> cells_;
};

// Bins lower < i <= upper on each axis (red, green, blue).
struct Box {
  std::array<int, 3> lower{0, 0, 0};
  std::array<int, 3> upper{kSide - 1, kSide - 1, kSide - 1};

  bool single_bin() const {
    return upper[0] - lower[0] == 1 && upper[1] - lower[1] == 1 && upper[2] - lower[2] == 1;
  }
};

Moments sum(const MomentTable& t, const Box& box) {
  const auto& [r0, g0, b0] = box.lower;
  const auto& [r1, g1, b1] = box.upper;
  return t.at(r1, g1, b1) - t.at(r1, g1, b0) - t.at(r1, g0, b1) + t.at(r1, g0, b0) -
         t.at(r0, g1, b1) + t.at(r0, g1, b0) + t.at(r0, g0, b1) - t.at(r0, g0, b0);
}

// Cuts box in two at the plane that leaves the least squared error, which is
// the one that maximises Σ|sum|²/weight over the two halves. False when no
// cut leaves colours on both sides.
bool cut(const MomentTable& t, Box& box, Box& other) {
  const Moments whole = sum(t, box);
  double best_score = -1;
  int best_axis = -1, best_plane = 0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int plane = box.lower[axis] + 1; plane < box.upper[axis]; ++plane) {
      Box half = box;
      half.upper[axis] = plane;
      Moments a = sum(t, half);
      Moments b = whole - a;
      if (a.weight <= 0 || b.weight <= 0) continue;
      double score = (a.r * a.r + a.g * a.g + a.b * a.b) / a.weight +
                     (b.r * b.r + b.g * b.g + b.b * b.b) / b.weight;
      if (score > best_score) best_score = score, best_axis = axis, best_plane = plane;
    }
  }
  if (best_axis < 0) return false;
  other = box;
  box.upper[best_axis] = best_plane;
  other.lower[best_axis] = best_plane;
  return true;
}

}  // namespace

std::vector<MeanColour> wu_palette(const std::vector<ColourCount>& histogram, int max_colours) {
  MomentTable table(histogram);
  std::vector<Box> boxes{Box{}};
  // The squared error each box would still give away by being cut; 0 when
  // it cannot be cut.
  std::vector<double> error{sum(table, boxes[0]).error()};
  while (static_cast<int>(boxes.size()) < max_colours) {
    std::size_t next = 0;
    for (std::size_t i = 1; i < boxes.size(); ++i)
      if (error[i] > error[next]) next = i;
    if (error[next] <= 0) break;
    Box other;
    if (boxes[next].single_bin() || !cut(table, boxes[next], other)) {
      error[next] = 0;
      continue;
    }
    error[next] = sum(table, boxes[next]).error();
    boxes.push_back(other);
    error.push_back(sum(table, other).error());
  }
  std::vector<MeanColour> means;
  for (const Box& box : boxes) {
    Moments m = sum(table, box);
    if (m.weight > 0) means.push_back({m.r / m.weight, m.g / m.weight, m.b / m.weight});
  }
  return means;
}

}  // namespace picture
