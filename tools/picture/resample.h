#pragma once
// Scales the shown part of a decoded picture to its place in the output, in
// linear light: sRGB values are decoded to linear before filtering and
// encoded back after. Downscaling uses the Mitchell filter, upscaling
// Catmull-Rom (stb_image_resize's defaults). Transparent parts are put over
// black, as the effects show black around a picture.

#include <string>

#include "tools/picture/decode.h"
#include "tools/picture/placement.h"
#include "tools/picture/rgb_image.h"

namespace picture {

struct ResampleResult {
  RgbImage image;  // placement.width x placement.height
  std::string error;
};

ResampleResult resample(const DecodedPicture& source, const Placement& placement);

}  // namespace picture
