#pragma once
// The per-pixel walk of gyrate3 over a 320x200 picture in 16.16 fixed point.

#include <cstdint>

namespace gyrate3 {

inline constexpr std::int32_t kPeriodU = 320 << 16;  // 01400000h
inline constexpr std::int32_t kPeriodV = 200 << 16;  // 00C80000h

// Draws 200 rows of 320 pixels from picture (64000 bytes, stride 320) into
// screen, starting at (u, v). Every argument is a value: the steps live in
// registers for the whole frame and nothing is read but picture bytes.
void walk_frame(const std::uint8_t* picture, std::uint8_t* screen, std::int32_t u, std::int32_t v,
                std::int32_t du_pixel, std::int32_t dv_pixel, std::int32_t du_row,
                std::int32_t dv_row);

}  // namespace gyrate3
