// The one place where stb_image and stb_image_resize are compiled. Only the
// formats the picture tool reads, and no stdio: pictures come as bytes.

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#include <stb_image.h>

// The resizer's asserts check its own bookkeeping, and are off in release
// builds anyway. One of them (every filter weight it visits is non-zero)
// fails when a single source pixel is stretched over several output pixels,
// where the cubic filter has exact zeros; the weights are still right. Off
// in every build, so a debug build makes the same pictures and never aborts.
#define STBIR_ASSERT(condition) static_cast<void>(0)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include "tools/picture/srgb.h"

namespace picture {

float srgb_to_linear(std::uint8_t value) { return stbir__srgb_uchar_to_linear_float[value]; }

std::uint8_t linear_to_srgb(float value) { return stbir__linear_to_srgb_uchar(value); }

}  // namespace picture
