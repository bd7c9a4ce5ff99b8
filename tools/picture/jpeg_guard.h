#pragma once
// stb_image 2.27 (Debian 12's) trusts a JPEG's Huffman tables in two ways
// that a damaged or hostile file can exploit:
//  - it builds a table before checking how many codes the file declares for
//    it, so a table of more than 256 codes writes past its arrays, over the
//    decoder's own pointers, with bytes the file chooses;
//  - it decodes a scan with whatever tables the scan names, including ones
//    the file never defined, reading uninitialised memory and past arrays.
// This walks a JPEG's segments the way the decoder does and finds both first.

#include <cstdint>
#include <span>
#include <string>

namespace picture {

// What would make the decoder misbehave on bytes, or "" when nothing would
// (which includes every file that is not a JPEG).
std::string jpeg_hazard(std::span<const std::uint8_t> bytes);

}  // namespace picture
