#pragma once
// A picture turned on its side: row r of `from` becomes column r of `to`.
// Down a column of the screen the squeeze reads one byte every 320, which
// costs three times what a row's run of bytes does; turned on its side, a
// column is a row.

#include <cstdint>

namespace wobbler1 {

// from holds rows x columns bytes, to columns x rows; both sides multiples
// of 8.
void transpose(const std::uint8_t* from, std::uint8_t* to, int rows, int columns);

}  // namespace wobbler1
