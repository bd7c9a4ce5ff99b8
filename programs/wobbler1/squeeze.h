#pragma once
// One row or column of the picture squeezed between its two margins, as a
// function of its inputs, so that the forms can be set side by side. A line
// of length bytes (320 for a row, 200 for a column), `stride` apart in both
// buffers, keeps count = length - first_margin - second_margin samples: the
// first margin's bytes of 0, then sample k from place round(pos_k), where
// pos_0 = 0 and pos_k+1 = pos_k + length / count in Real arithmetic, then
// the second margin's bytes of 0.

#include <cstddef>
#include <cstdint>

namespace wobbler1 {

// Reads from[place * stride], writes to[i * stride] for i in 0..length - 1.
// squeeze_line picks the fastest form this processor runs; every form gives
// the same bytes.
void squeeze_line(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride, int length,
                  int first_margin, int second_margin);

// The forms themselves, for tests and benchmarks. The reference form steps
// and rounds every sample as stated, with std::round. The others take each
// count's places from a table worked out once (any other line is stepped,
// with an inline rounding); the AVX2 form gathers a row's samples 8 at a
// time, and may only run where the processor has AVX2.
void squeeze_line_reference(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                            int length, int first_margin, int second_margin);
void squeeze_line_portable(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                           int length, int first_margin, int second_margin);
void squeeze_line_avx2(const std::uint8_t* from, std::uint8_t* to, std::ptrdiff_t stride,
                       int length, int first_margin, int second_margin);

// Every column of a 320 x 200 picture squeezed between its margins (top[x]
// and bottom[x] for column x): the bytes squeeze_line gives each column
// (stride 320, length 200), made a band of columns at a time by turning them
// on their side, squeezing them as rows and turning them back. The chosen
// form, and the two it chooses from: 8 columns at a time, turned in 16-byte
// registers where the build has SSE2 (any processor), and 64 at a time in
// 32-byte ones (AVX2 only).
void squeeze_columns(const std::uint8_t* from, std::uint8_t* to, const std::int16_t* top,
                     const std::int16_t* bottom);
void squeeze_columns_portable(const std::uint8_t* from, std::uint8_t* to, const std::int16_t* top,
                              const std::int16_t* bottom);
void squeeze_columns_avx2(const std::uint8_t* from, std::uint8_t* to, const std::int16_t* top,
                          const std::int16_t* bottom);

}  // namespace wobbler1
