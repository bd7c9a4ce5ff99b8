#pragma once
// A large JPEG decoded straight to a half, a quarter or an eighth of its
// size by libjpeg-turbo's scaling (its inverse DCT makes the smaller
// picture from each block's coefficients), when the output is far smaller
// than the photo: a 48-megapixel photo is decoded to 1000x750 in a fraction
// of the time and memory its whole pixels take.
//
// Only where it is safe and exact to: a sequential JPEG whose first scan
// holds every component (libjpeg-turbo then keeps a few rows of blocks, not
// the whole picture's coefficients, whatever the file declares), decoded
// with no warning at all. Anything else (progressive, damaged, cut short,
// CMYK) is left to the whole decode, which refuses or decodes it as it
// always has.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tools/picture/decode.h"

namespace picture {

// The picture at the smallest of those scales that keeps at least
// kReducedMargin times wanted on each side, or nothing: no scale fits, the
// file is none of the JPEGs above, the pixels need more than memory bytes,
// or the decoder said anything. width x height is what the header declares.
inline constexpr int kReducedMargin = 3;
std::optional<DecodedPicture> decode_jpeg_reduced(std::span<const std::uint8_t> bytes, int width,
                                                  int height, WantedSize wanted,
                                                  std::size_t memory);

}  // namespace picture
