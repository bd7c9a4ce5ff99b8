#pragma once
// Bytes turned on their side: row r of `from` becomes column r of `to`.
// Down a column of the screen the squeeze reads one byte every 320, which
// costs three times what a row's run of bytes does; turned on its side, a
// column is a row.

#include <cstdint>

namespace wobbler1 {

// rows x columns bytes of from (rows from_stride apart) into columns x rows
// of to (rows to_stride apart); both sides multiples of 8.
void transpose(const std::uint8_t* from, int from_stride, std::uint8_t* to, int to_stride,
               int rows, int columns);

}  // namespace wobbler1
