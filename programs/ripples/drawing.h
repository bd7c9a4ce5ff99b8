#pragma once
// The per-frame ripple pass as a function of its inputs, so that its forms
// can be set side by side. Pixel (x, y) takes picture pixel (x, r), where r
// is y plus wave[d] wrapped once into 0..199 and d the distance table's
// entry for (|y - 100|, |x - 160|).

#include <cstdint>

namespace ripples {

// picture and out: 64000 bytes each, row stride 320. distances: the distance
// table's 101 x 161 words, low byte first. wave: the 190 shifts, indexed by
// distance. ripple_pass picks the fastest form this processor runs; every
// form gives the same bytes.
void ripple_pass(const std::uint8_t* picture, const std::uint8_t* distances,
                 const std::int16_t* wave, std::uint8_t* out);

// The forms themselves, for tests and benchmarks. ripple_pass_reference is
// the pass exactly as stated, one pixel after another in screen order.
// ripple_pass_avx2 may only run where the processor has AVX2.
void ripple_pass_reference(const std::uint8_t* picture, const std::uint8_t* distances,
                           const std::int16_t* wave, std::uint8_t* out);
void ripple_pass_portable(const std::uint8_t* picture, const std::uint8_t* distances,
                          const std::int16_t* wave, std::uint8_t* out);
void ripple_pass_avx2(const std::uint8_t* picture, const std::uint8_t* distances,
                      const std::int16_t* wave, std::uint8_t* out);

}  // namespace ripples
