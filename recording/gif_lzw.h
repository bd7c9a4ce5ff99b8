#pragma once
// A frame's pixels as a GIF image's LZW data, on any thread: the sub-blocks
// (each a length byte and up to 255 bytes) that follow the image's code size
// byte, without the empty block that ends them. The same bytes giflib's
// EGifPutLine writes for 8-bit pixels, code for code: a clear code first,
// the longest known string each time, a new code for each string seen, the
// code width growing as giflib grows it, and a clear code where the table
// reaches 4095 codes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recording {

std::vector<std::uint8_t> gif_lzw_blocks(const std::uint8_t* pixels, std::size_t count);

}  // namespace recording
