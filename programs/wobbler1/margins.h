#pragma once
// The four margin tables of a phase. Entry n of every table depends only on
// the degree count a = n + phase (modulo 65536), so from one frame to the
// next (the phase + 5) all but five rows and five columns keep their values,
// moved along by five.

#include <array>
#include <cstdint>

namespace wobbler1 {

struct Margins {
  std::array<std::int16_t, 200> left, right;   // per row
  std::array<std::int16_t, 320> top, bottom;  // per column
};

// Every entry worked out from its sines and cosines, as stated.
void margins_reference(std::uint16_t phase, Margins& out);

// The margins of any phase, worked out only where the phase asked for last
// time had no entry with the same angle; those are taken from it. The same
// values as margins_reference.
class MarginMaker {
 public:
  const Margins& at(std::uint16_t phase);

 private:
  bool have_last_ = false;
  std::uint16_t last_phase_ = 0;
  Margins last_{};
};

}  // namespace wobbler1
