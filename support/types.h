#pragma once
// Types and constants the programs share.

#include <array>
#include <cstdint>

#include "machine/hardware.h"

namespace support {

// 256 colours, red, green and blue of each, 6-bit DAC values 0..63.
using Palette = std::array<std::uint8_t, pc::kDacBytes>;

// A ScreenBuffer is held by the segment where its block starts; its 64000
// bytes hold pixel (x, y) at 320 * y + x.
using Segment = std::uint16_t;

using pc::kScreenBytes;
using pc::kScreenHeight;
using pc::kScreenWidth;

// The floating type of every floating computation. The programs were
// written for a 6-byte Real (a 40-bit significand); a double holds every
// such value exactly, and keeping each operation's order keeps the frames.
using Real = double;

// pi as the programs write it: the 6-byte Real nearest to pi is
// 3.1415926535883045; they give it to 15 digits, and that literal is what
// their frames are computed with.
inline constexpr Real kPi = 3.14159265358830;
// 2 pi as the turning tables use it: the 6-byte Real nearest to 2 pi,
// which a double holds exactly. (The double nearest to 2 pi is
// 6.283185307179586; using it would move some table entries.)
inline constexpr Real kTwoPi = 6.283185307176609;

}  // namespace support
