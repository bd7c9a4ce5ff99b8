#pragma once
// stb_image 2.27 (Debian 12's) builds a JPEG Huffman table before checking
// how many codes the file declares for it: a table of more than 256 codes
// writes past the decoder's arrays, over its own pointers, with bytes the
// file chooses. This walks a JPEG's segments the way the decoder does and
// finds such a table first.

#include <cstdint>
#include <span>

namespace picture {

// False when bytes are a JPEG with a Huffman table of more than 256 codes;
// true for every other file, well-formed or not.
bool jpeg_huffman_tables_fit(std::span<const std::uint8_t> bytes);

}  // namespace picture
