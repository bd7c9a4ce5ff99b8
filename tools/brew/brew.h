#pragma once
// Brews a plasma.dat that plasma plays well: a smooth map of sums of sines
// (every byte below 128, so no four-pixel sum carries), two windows that
// wander on smooth closed paths inside the map, and colours that cycle
// smoothly. The same seed always gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace brew {

inline constexpr std::uint32_t kDefaultSeed = 1;

// The whole file: map, window records, colour sequence (224320 bytes).
std::vector<std::uint8_t> brew_plasma_data(std::uint32_t seed);

}  // namespace brew
