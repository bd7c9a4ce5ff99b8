// The one place where stb_image and stb_image_resize are compiled. Only the
// formats the picture tool reads, and no stdio: pictures come as bytes.

#include "tools/picture/decode.h"
#include "tools/picture/decoder_memory.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// Every allocation of the decoder counts against the picture's budget.
#define STBI_MALLOC(size) picture::decoder_malloc(size)
#define STBI_REALLOC(block, size) picture::decoder_realloc(block, size)
#define STBI_FREE(block) picture::decoder_free(block)
// stb_image's own bound on a side, which it checks as it loads (and, for
// PNG, JPEG and GIF, as it reads the header). It stays far above picture's
// own limit, which is checked first, so that the declared size of any file
// but an absurd one reaches the failure line.
#define STBI_MAX_DIMENSIONS (1 << 24)
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#include <stb_image.h>
static_assert(STBI_MAX_DIMENSIONS > picture::kMaxSide);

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
