#pragma once
// A large JPEG decoded straight to a half, a quarter or an eighth of its
// size by libjpeg-turbo's scaling (its inverse DCT makes the smaller
// picture from each block's coefficients), when the output is far smaller
// than the photo: a 48-megapixel photo is decoded to 1000x750 in a fraction
// of the time and memory its whole pixels take.
//
// Sequential and progressive JPEGs alike, of one component or three,
// decoded with no warning at all. A sequential JPEG whose first scan holds
// every component costs a few rows of blocks besides its output; any other
// (progressive, or a scan a component) the coefficients of the whole
// picture (jpeg_layout.h), which are counted against the memory before
// anything is decoded. Anything else (damaged, cut short, CMYK, arithmetic
// coded) is left to the whole decode, which refuses or decodes it as it
// always has.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "tools/picture/decode.h"

namespace picture {

// How a JPEG is decoded reduced: at 1/denominator of its size, needing
// memory bytes for its output and coefficients; kReducedMargin is how many
// times the wanted size each side keeps at least.
inline constexpr int kReducedMargin = 3;
struct ReducedJpegPlan {
  int denominator = 1;
  std::size_t memory = 0;
};

// The plan for the smallest of those scales that keeps the margin, from the
// file's headers; nothing where no scale fits or the file is none of the
// JPEGs above. width x height is what the header declares.
std::optional<ReducedJpegPlan> plan_jpeg_reduced(std::span<const std::uint8_t> bytes, int width, int height,
                                                 WantedSize wanted);

// The picture so decoded, or nothing where the decoder said anything (it is
// then to be decoded whole).
std::optional<DecodedPicture> decode_jpeg_reduced(std::span<const std::uint8_t> bytes, int width, int height,
                                                  const ReducedJpegPlan& plan);

}  // namespace picture
