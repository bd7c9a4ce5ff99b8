/*
 * Brings the shown part of a decoded picture to the placement's size, then makes it plain RGB.
 * Scaling runs first, on all channels, so that alpha can weight the filter; only then is a
 * four-channel result blended over black.
 */
#include "tools/picture/resample.h"

#include <stb_image_resize.h>

#include "tools/picture/srgb.h"

namespace picture {

namespace {

// Straight-alpha RGBA to RGB over black, in linear light.
RgbImage over_black(const std::vector<std::uint8_t>& rgba, int width, int height) {
  RgbImage out{width, height, {}};
  out.rgb.resize(3 * out.pixel_count());
  for (std::size_t i = 0; i < out.pixel_count(); ++i) {
    const std::uint8_t* p = &rgba[4 * i];
    float alpha = static_cast<float>(p[3]) / 255.0f;
    // Opaque pixels keep their bytes without a trip through the curve. Others are dimmed in linear
    // light: white at alpha 128 comes out near 188, not 128.
    for (int c = 0; c < 3; ++c)
      out.rgb[3 * i + c] = p[3] == 255 ? p[c] : linear_to_srgb(srgb_to_linear(p[c]) * alpha);
  }
  return out;
}

}  // namespace

ResampleResult resample(const DecodedPicture& source, const Placement& placement) {
  ResampleResult result;
  const int channels = source.channels;
  std::vector<std::uint8_t> scaled;
  // The copy is later read at the placement's width and height, so the source must have exactly
  // that size here. Its alpha, if it has any, is still to be blended.
  if (placement.pixel_for_pixel) {
    scaled = source.pixels;
  } else {
    scaled.resize(static_cast<std::size_t>(placement.width) * placement.height * channels);
    // Alpha-weighted filtering (the flags' default): fully transparent pixels
    // lend no colour to their neighbours.
    int done = stbir_resize_region(
        source.pixels.data(), source.width, source.height, 0, scaled.data(), placement.width,
        placement.height, 0, STBIR_TYPE_UINT8, channels,
        channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
        STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr,
        static_cast<float>(placement.left), static_cast<float>(placement.top),
        static_cast<float>(placement.right), static_cast<float>(placement.bottom));
    if (!done) {
      result.error = "not enough memory to scale it";
      return result;
    }
  }
  if (channels == 4) {
    result.image = over_black(scaled, placement.width, placement.height);
  } else {
    // RgbImage reads three bytes per pixel, so a source without alpha has to be RGB; its buffer is
    // moved, not copied.
    result.image = RgbImage{placement.width, placement.height, std::move(scaled)};
  }
  return result;
}

}  // namespace picture
