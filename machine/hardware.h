#pragma once
// Facts of the PC that programs, tools and tests share: the mode-13h screen,
// the DAC, the ports the programs use and the one scan code they look for.
// Each is defined here once.

#include <cstddef>
#include <cstdint>

namespace pc {

// Mode 13h: 320x200, one byte per pixel, pixel (x, y) at 320 * y + x.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenBytes = std::size_t{kScreenWidth} * kScreenHeight;  // 64000

// The DAC: 256 entries of red, green and blue, six bits each.
inline constexpr int kDacEntries = 256;
inline constexpr std::size_t kDacBytes = 3 * kDacEntries;  // 768

// BIOS video modes.
inline constexpr std::uint8_t kGraphicsMode = 0x13;
inline constexpr std::uint8_t kTextMode = 0x03;

// The real-mode address space and where video memory sits in it.
inline constexpr std::size_t kAddressSpaceBytes = std::size_t{1} << 20;
inline constexpr std::uint16_t kVideoSegment = 0xA000;

// Ports the programs use.
inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;
inline constexpr std::uint16_t kInputStatusPort = 0x3DA;
inline constexpr std::uint8_t kRetraceBit = 0x08;  // of the input status
inline constexpr std::uint16_t kKeyboardDataPort = 0x60;
inline constexpr std::uint16_t kTimerChannel0Port = 0x40;
inline constexpr std::uint16_t kTimerModePort = 0x43;

// The make code of Esc, as port 60h delivers it.
inline constexpr std::uint8_t kEscMakeCode = 0x01;

}  // namespace pc
