#include "tools/picture/picture.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "tools/picture/decode.h"
#include "tools/picture/quantise.h"
#include "tools/picture/resample.h"
#include "tools/indexed_images/indexed_images.h"

namespace picture {

namespace {

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

std::optional<int> parse_number(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The output: entry 0 everywhere, the picture's entries (shifted up by one)
// in its place.
indexed_images::Image compose(const IndexedImage& picture, const Placement& placement, Size size) {
  indexed_images::Image out;
  out.width = size.width;
  out.height = size.height;
  out.pixels.assign(static_cast<std::size_t>(size.width) * size.height, 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      out.pixels[static_cast<std::size_t>(placement.y + y) * size.width + placement.x + x] =
          static_cast<std::uint8_t>(picture.indices[static_cast<std::size_t>(y) * picture.width + x] + 1);
  for (std::size_t k = 0; k < picture.palette.size(); ++k) {
    out.palette[3 * (k + 1)] = picture.palette[k].r;
    out.palette[3 * (k + 1) + 1] = picture.palette[k].g;
    out.palette[3 * (k + 1) + 2] = picture.palette[k].b;
  }
  return out;
}

}  // namespace

std::optional<OutputFormat> format_for(std::string_view file_name) {
  if (ends_with_ignoring_case(file_name, ".pcx")) return OutputFormat::kPcx;
  if (ends_with_ignoring_case(file_name, ".tga")) return OutputFormat::kTga;
  return std::nullopt;
}

std::optional<Size> parse_size(std::string_view text) {
  std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  std::optional<int> width = parse_number(text.substr(0, x));
  std::optional<int> height = parse_number(text.substr(x + 1));
  if (!width || !height || *width < 1 || *width > kScreenSize.width || *height < 1 ||
      *height > kScreenSize.height)
    return std::nullopt;
  return Size{*width, *height};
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
  IndexedImage indexed = quantise(scaled.image, kPictureColours, options.dither);
  result.colours = static_cast<int>(indexed.palette.size());
  result.exact = indexed.exact;
  indexed_images::Image out = compose(indexed, placement, size);
  result.file = options.format == OutputFormat::kTga ? indexed_images::encode_tga(out) : indexed_images::encode_pcx(out);
  return result;
}

}  // namespace picture
