/*
 * Takes a picture's bytes through decoding, placement, resampling and reduction to a palette, then
 * lays the result on an output-sized canvas and encodes it. The first stage to report an error
 * ends the conversion with that text and no file bytes. One placement steers both the resampling
 * and the final layout, so the scaled picture exactly fills its rectangle.
 */
#include "tools/picture/picture.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "lib/file_names/file_names.h"
#include "lib/whole_number/whole_number.h"
#include "tools/picture/decode.h"
#include "tools/picture/quantise.h"
#include "tools/picture/resample.h"
#include "tools/indexed_images/indexed_images.h"

namespace picture {

namespace {

// The output: entry 0 everywhere, the picture's entries (shifted up by one)
// in its place.
indexed_images::Image compose(const IndexedImage& picture, const Placement& placement, Size size) {
  indexed_images::Image out;
  out.width = size.width;
  out.height = size.height;
  out.pixels.assign(static_cast<std::size_t>(size.width) * size.height, 0);
  // Nothing is bounds-checked here: the placement must lie inside size. A 200x200 source fitted
  // into 320x200 becomes 240 wide at x = 40, so its pixel (0, 1) lands at 1 * 320 + 40 = 360.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      out.pixels[static_cast<std::size_t>(placement.y + y) * size.width + placement.x + x] =
          static_cast<std::uint8_t>(picture.indices[static_cast<std::size_t>(y) * picture.width + x] + 1);
  // Colours move up with their indices: k = 0 fills values 3..5, k = 254 fills 765..767. A 256th
  // colour's index would wrap to 0.
  for (std::size_t k = 0; k < picture.palette.size(); ++k) {
    out.palette[3 * (k + 1)] = picture.palette[k].r;
    out.palette[3 * (k + 1) + 1] = picture.palette[k].g;
    out.palette[3 * (k + 1) + 2] = picture.palette[k].b;
  }
  return out;
}

}  // namespace

std::optional<OutputFormat> format_for(std::string_view file_name) {
  if (file_names::ends_with_ignoring_case(file_name, ".pcx")) return OutputFormat::kPcx;
  if (file_names::ends_with_ignoring_case(file_name, ".tga")) return OutputFormat::kTga;
  return std::nullopt;
}

std::optional<Size> parse_size(std::string_view text) {
  auto size = whole_number::parse_width_by_height(text, {1, 1}, {kScreenSize.width, kScreenSize.height});
  if (!size) return std::nullopt;
  return Size{size->width, size->height};
}

Conversion convert(std::span<const std::uint8_t> input, const Options& options) {
  Conversion result;
  const Size size = options.format == OutputFormat::kTga ? kTextureSize : options.size;
  DecodeResult decoded = decode_picture(input, options.limits, {size.width, size.height});
  if (!decoded.error.empty()) {
    result.error = decoded.error;
    return result;
  }
  const DecodedPicture& source = decoded.picture;
  // Set before resampling, so a failure there still reports the source's size; after a failed
  // decode both stay 0.
  result.source_width = source.photo_width;
  result.source_height = source.photo_height;
  // Placed by the photo's own size: a reduced decode shows the same part of it.
  Placement placement = place(source.photo_width, source.photo_height, size.width, size.height,
                              options.framing);
  ResampleResult scaled = resample(source, placement);
  if (!scaled.error.empty()) {
    result.error = scaled.error;
    return result;
  }
  // The limit of 255 leaves room for entry 0, which result.colours does not count.
  IndexedImage indexed = quantise(scaled.image, kPictureColours, options.dither);
  result.colours = static_cast<int>(indexed.palette.size());
  result.exact = indexed.exact;
  indexed_images::Image out = compose(indexed, placement, size);
  result.file = options.format == OutputFormat::kTga ? indexed_images::encode_tga(out) : indexed_images::encode_pcx(out);
  return result;
}

}  // namespace picture
