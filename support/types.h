#pragma once
// Types the programs share.

#include <array>
#include <cstddef>
#include <cstdint>

namespace support {

// 256 colours, red, green and blue of each, 6-bit DAC values 0..63.
using Palette = std::array<std::uint8_t, 768>;

// A ScreenBuffer is held by the segment where its block starts; its 64000
// bytes hold pixel (x, y) at 320 * y + x.
using Segment = std::uint16_t;

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenBytes = 64000;

// The floating type of every floating computation.
using Real = double;

}  // namespace support
