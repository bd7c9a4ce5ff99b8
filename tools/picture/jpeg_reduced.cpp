/*
 * Decodes a JPEG at a fraction of its size in two steps: a plan made from the headers alone,
 * giving the scale and the memory needed, then the decode that follows it. Both take the size the
 * caller expects and return nothing when the file's header disagrees.
 */
#include "tools/picture/jpeg_reduced.h"

#include <turbojpeg.h>

#include <memory>

#include "tools/picture/jpeg_layout.h"

namespace picture {

namespace {

// The smallest of 1/8, 1/4, 1/2 that keeps the margin, as its denominator.
int reduction_for(int width, int height, WantedSize wanted) {
  // Tried from the smallest picture up, so the first that fits wins. With 300x200 wanted,
  // 8000x6000 at 1/8 is 1000x750, which covers 900x600.
  for (int denominator : {8, 4, 2}) {
    const int w = (width + denominator - 1) / denominator;
    const int h = (height + denominator - 1) / denominator;
    if (w >= kReducedMargin * wanted.width && h >= kReducedMargin * wanted.height)
      return denominator;
  }
  return 1;
}

struct TjFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

std::optional<ReducedJpegPlan> plan_jpeg_reduced(std::span<const std::uint8_t> bytes, int width, int height,
                                                 WantedSize wanted) {
  // A wanted size of zero would pass the margin at every scale.
  if (wanted.width <= 0 || wanted.height <= 0 || width <= 0 || height <= 0) return std::nullopt;
  const int denominator = reduction_for(width, height, wanted);
  if (denominator == 1) return std::nullopt;
  const std::optional<JpegLayout> layout = jpeg_layout(bytes);
  // Grey or colour: what libjpeg-turbo turns into RGB.
  if (!layout || (layout->components != 1 && layout->components != 3) || layout->width != width ||
      layout->height != height)
    return std::nullopt;
  const tjscalingfactor scale{1, denominator};
  // Three bytes a pixel, as the decode allocates: 1000x750 takes 2250000.
  const std::size_t output = std::size_t(TJSCALED(width, scale)) * std::size_t(TJSCALED(height, scale)) * 3;
  // The coefficients are at most 8 bytes a pixel: no overflow.
  return ReducedJpegPlan{denominator, output + whole_coefficient_bytes(*layout)};
}

std::optional<DecodedPicture> decode_jpeg_reduced(std::span<const std::uint8_t> bytes, int width, int height,
                                                  const ReducedJpegPlan& plan) {
  std::unique_ptr<void, TjFree> handle(tjInitDecompress());
  if (!handle) return std::nullopt;
  int header_width = 0, header_height = 0, subsampling = 0, colourspace = 0;
  // The buffer below is sized from width and height, so the header has to agree with them first.
  if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                          &header_width, &header_height, &subsampling, &colourspace) != 0 ||
      header_width != width || header_height != height)
    return std::nullopt;
  const tjscalingfactor scale{1, plan.denominator};
  DecodedPicture picture;
  picture.width = TJSCALED(width, scale);
  picture.height = TJSCALED(height, scale);
  picture.channels = 3;
  picture.photo_width = width;
  picture.photo_height = height;
  picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
  // A pitch of 0 means rows packed without padding, which is how pixels was sized. Stopping on
  // warnings turns a damaged file into a failure, and the partly filled picture is dropped.
  if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                    picture.pixels.data(), picture.width, 0, picture.height, TJPF_RGB,
                    TJFLAG_STOPONWARNING) != 0)
    return std::nullopt;
  return picture;
}

}  // namespace picture
