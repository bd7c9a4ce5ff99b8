#pragma once
// The sample pictures: a sunset over the sea with mountains, a boat and a
// sun, in 256 colours. Strong asymmetric shapes and edges, so that turning,
// zooming and tiling are easy to follow. The same scene is drawn at any
// size; the files are the 320x200 PCX picture and the 256x256 TGA texture
// the programs read.

#include "tools/indexed_images/indexed_images.h"

namespace samples {

using indexed_images::Image;

// The scene drawn at width x height.
Image sunset(int width, int height);

// sample.pcx: the scene at 320x200. sample.tga: the scene at 256x256.
Image sample_pcx_image();
Image sample_tga_image();

}  // namespace samples
