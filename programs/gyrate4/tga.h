#pragma once
// Loads a colour-mapped TGA picture into a new 65536-byte Texture block (256
// rows of 256 bytes, texel (x, y) at 256 * y + x) and its colour map into a
// Palette of 6-bit values.

#include <cstdint>
#include <string>

#include "support/memblock.h"
#include "support/run.h"
#include "support/types.h"

namespace gyrate4::tga {

inline constexpr std::uint32_t kTextureBytes = 65536;

// The Texture block, or nil when the file does not open, no 65536-byte block
// is free, or the file cannot be an 8-bit colour-mapped picture (shorter than
// its 18-byte header, image type other than 1 or 9, pixel depth other than 8);
// then the Palette is untouched and no block is kept. The block is not
// cleared: texels the file does not supply keep what the memory held.
//
// Read from the header: the ID length (the ID field is skipped), the image
// type (1, plain pixels, or 9, run-length encoded), the pixel depth, the
// colour map's first entry, length and entry size (24 or 32 bits,
// blue-green-red; entries past 255 are ignored), width, height and the
// top-left-origin bit of the descriptor. Rows beyond 256 wrap modulo 256;
// of a row wider than 256 the first 256 bytes are kept.
support::BlockAddress load_tga(support::Run& run, const std::string& name, support::Palette& palette);

}  // namespace gyrate4::tga
