// The four margin tables, from products of sines and cosines of degree counts.
#include <cmath>

#include "programs/wobbler1/wobbler1.h"

namespace wobbler1 {

namespace {
// The angle n + phase and its multiples are 16-bit degree counts: a k-fold
// angle wraps modulo 65536 (16 degrees short of a whole number of turns)
// before it is turned into radians.
struct Angles {
  Real a, a2, a4, a8;
};

Angles angles_of(int n, std::uint16_t phase) {
  auto a = static_cast<std::uint16_t>(n + phase);
  return {radians(a), radians(static_cast<std::uint16_t>(2 * a)),
          radians(static_cast<std::uint16_t>(4 * a)), radians(static_cast<std::uint16_t>(8 * a))};
}

std::int16_t margin(Real v) { return static_cast<std::int16_t>(std::trunc(v)); }
}  // namespace

Real radians(std::uint16_t degrees) { return (Real(degrees) * support::kPi) / 180.0; }

void compute_margins() {
  State& s = state();
  s.wobble_phase = static_cast<std::uint16_t>(s.wobble_phase + 5);  // the first frame uses 5
  for (int i = 0; i < support::kScreenHeight; ++i) {
    const Angles g = angles_of(i, s.wobble_phase);
    Real c = std::cos(g.a8);
    Real sv = std::sin(g.a2) * 20.0;
    s.left_margin[i] = margin(sv * c + 20.0);
    sv = std::sin(g.a4);
    c = std::cos(g.a8) * 20.0;
    s.right_margin[i] = margin(c * sv + 20.0);
  }
  for (int j = 0; j < support::kScreenWidth; ++j) {
    const Angles g = angles_of(j, s.wobble_phase);
    Real sv = std::sin(g.a2);
    Real t = std::sin(g.a8) * 20.0;
    s.top_margin[j] = margin(t * sv + 20.0);
    Real c = std::cos(g.a8);
    Real d = std::cos(g.a) * 20.0;
    s.bottom_margin[j] = margin(d * c + 20.0);
  }
}

}  // namespace wobbler1
