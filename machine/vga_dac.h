#pragma once
// The VGA's DAC: 256 colour entries of three 6-bit values. A write to port
// 3C8h selects an entry; each write to 3C9h sets its red, green and blue in
// turn and moves to the next entry after blue, wrapping from 255 to 0.

#include <array>
#include <cstdint>

#include "machine/hardware.h"

namespace pc {

class VgaDac {
 public:
  void write_index(std::uint8_t entry) {
    entry_ = entry;
    component_ = 0;
  }
  void write_data(std::uint8_t value) {
    colours_[std::size_t{entry_} * 3 + component_] = value & 0x3F;  // the DAC keeps six bits
    if (++component_ == 3) {
      component_ = 0;
      ++entry_;  // wraps from 255 to 0
    }
  }
  // count writes to 3C9h in a row (a block output), as fast as one copy:
  // in runs that end where entry 255 does (past it comes entry 0), each a
  // loop with no branch that the compiler makes vector code of.
  void write_data(const std::uint8_t* values, std::size_t count) {
    std::size_t at = std::size_t{entry_} * 3 + component_;
    while (count > 0) {
      const std::size_t run = count < kDacBytes - at ? count : kDacBytes - at;
      std::uint8_t* to = colours_.data() + at;
      for (std::size_t i = 0; i < run; ++i) to[i] = values[i] & 0x3F;
      values += run;
      count -= run;
      at += run;
      if (at == kDacBytes) at = 0;
    }
    entry_ = static_cast<std::uint8_t>(at / 3);
    component_ = static_cast<std::uint8_t>(at % 3);
  }
  // Every entry black, the index at entry 0: what a mode set leaves.
  void blacken() { *this = VgaDac{}; }

  const std::uint8_t* colours() const { return colours_.data(); }

 private:
  std::array<std::uint8_t, kDacBytes> colours_{};
  std::uint8_t entry_ = 0;
  std::uint8_t component_ = 0;
};

}  // namespace pc
