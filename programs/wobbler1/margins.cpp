// The four margin tables, from products of sines and cosines of degree counts.
#include "programs/wobbler1/margins.h"

#include <array>
#include <cmath>

#include "programs/wobbler1/wobbler1.h"

namespace wobbler1 {

namespace {
constexpr int kRows = support::kScreenHeight;
constexpr int kColumns = support::kScreenWidth;

// The angle a and its multiples are 16-bit degree counts: a k-fold angle
// wraps modulo 65536 (16 degrees short of a whole number of turns) before
// it is turned into radians.
struct Angles {
  Real a, a2, a4, a8;
};

Angles angles_of(std::uint16_t a) {
  return {radians(a), radians(static_cast<std::uint16_t>(2 * a)),
          radians(static_cast<std::uint16_t>(4 * a)), radians(static_cast<std::uint16_t>(8 * a))};
}

std::int16_t margin(Real v) { return static_cast<std::int16_t>(std::trunc(v)); }

// A row's two margins and a column's two, each exactly as stated. Rows and
// columns are worked out apart: a column's sin 8a and cos 8a come from one
// sincos (the compiler joins them), a row's cos 8a from cos, as they always
// have.
void row_margins(std::uint16_t a, std::int16_t& left, std::int16_t& right) {
  const Angles g = angles_of(a);
  Real c = std::cos(g.a8);
  Real sv = std::sin(g.a2) * 20.0;
  left = margin(sv * c + 20.0);
  sv = std::sin(g.a4);
  c = std::cos(g.a8) * 20.0;
  right = margin(c * sv + 20.0);
}

void column_margins(std::uint16_t a, std::int16_t& top, std::int16_t& bottom) {
  const Angles g = angles_of(a);
  Real sv = std::sin(g.a2);
  Real t = std::sin(g.a8) * 20.0;
  top = margin(t * sv + 20.0);
  Real c = std::cos(g.a8);
  Real d = std::cos(g.a) * 20.0;
  bottom = margin(d * c + 20.0);
}

std::uint16_t angle(int n, std::uint16_t phase) { return static_cast<std::uint16_t>(n + phase); }

// Entries 0..size - 1 of a table pair for the phase; where the last phase's
// table has the same angle (index n + moved) it is taken from there.
template <std::size_t size, typename Work>
[[gnu::always_inline]] inline void fill(std::array<std::int16_t, size>& first,
                                        std::array<std::int16_t, size>& second,
                                        const std::array<std::int16_t, size>* last_first,
                                        const std::array<std::int16_t, size>* last_second,
                                        int moved, std::uint16_t phase, Work work) {
  for (int n = 0; n < static_cast<int>(size); ++n) {
    if (last_first && n + moved < static_cast<int>(size)) {
      first[n] = (*last_first)[n + moved];
      second[n] = (*last_second)[n + moved];
    } else {
      work(angle(n, phase), first[n], second[n]);
    }
  }
}
}  // namespace

Real radians(std::uint16_t degrees) { return (Real(degrees) * support::kPi) / 180.0; }

void margins_reference(std::uint16_t phase, Margins& out) {
  fill<kRows>(out.left, out.right, nullptr, nullptr, 0, phase, row_margins);
  fill<kColumns>(out.top, out.bottom, nullptr, nullptr, 0, phase, column_margins);
}

const Margins& MarginMaker::at(std::uint16_t phase) {
  // The phase moved on by `moved`: entry n now has the angle entry n + moved had.
  const int moved = static_cast<std::uint16_t>(phase - last_phase_);
  Margins next;
  const Margins* last = have_last_ ? &last_ : nullptr;
  fill<kRows>(next.left, next.right, last ? &last->left : nullptr, last ? &last->right : nullptr,
            moved, phase, row_margins);
  fill<kColumns>(next.top, next.bottom, last ? &last->top : nullptr, last ? &last->bottom : nullptr,
            moved, phase, column_margins);
  last_ = next;
  last_phase_ = phase;
  have_last_ = true;
  return last_;
}

void compute_margins(State& s) {
  s.wobble_phase = static_cast<std::uint16_t>(s.wobble_phase + 5);  // the first frame uses 5
  const Margins& m = s.margins.at(s.wobble_phase);
  s.left_margin = m.left;
  s.right_margin = m.right;
  s.top_margin = m.top;
  s.bottom_margin = m.bottom;
}

}  // namespace wobbler1
