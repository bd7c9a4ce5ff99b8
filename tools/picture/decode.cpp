#include "tools/picture/decode.h"

#include <stb_image.h>

#include <cstring>
#include <memory>

#include "tools/picture/jpeg_guard.h"
#include "tools/picture/png_guard.h"

namespace picture {

DecodeResult decode_picture(std::span<const std::uint8_t> file) {
  DecodeResult result;
  std::optional<std::vector<std::uint8_t>> cleaned = without_empty_idat_chunks(file);
  std::span<const std::uint8_t> bytes = cleaned ? std::span<const std::uint8_t>(*cleaned) : file;
  if (bytes.empty()) {
    result.error = "the file is empty";
    return result;
  }
  if (bytes.size() > kMaxInputBytes) {
    result.error = "too large for the decoder (more than 2 GiB)";
    return result;
  }
  if (std::string hazard = jpeg_hazard(bytes); !hazard.empty()) {
    result.error = "cannot decode it (" + hazard + ")";
    return result;
  }
  int width = 0, height = 0, channels_in_file = 0;
  // Always four channels out, so grey, palette and alpha pictures all arrive
  // the same way; pictures without alpha are narrowed to three below.
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                            &channels_in_file, 4),
      stbi_image_free);
  if (!decoded) {
    std::string reason = stbi_failure_reason() ? stbi_failure_reason() : "unknown";
    // Some reasons quote bytes of the file (an unknown PNG chunk's name).
    for (char& c : reason)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    if (reason == "unknown image type")
      result.error = "not a picture in a format picture reads (PNG, JPEG, BMP, GIF, TGA, PSD)";
    else
      result.error = "cannot decode it (" + reason + ")";
    return result;
  }
  // stb_image lets some headers (PSD, for one) declare an empty picture.
  if (width <= 0 || height <= 0) {
    result.error = "the picture is empty (" + std::to_string(width) + "x" + std::to_string(height) + " pixels)";
    return result;
  }
  DecodedPicture& p = result.picture;
  p.width = width;
  p.height = height;
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const stbi_uc* rgba = decoded.get();
  // Alpha is kept only where some pixel is not opaque: GIF always reports
  // an alpha channel and a PNG's transparent colour key reports none, so the
  // pixels decide, and an opaque picture is treated exactly like the same
  // colours without alpha.
  bool transparent = false;
  for (std::size_t i = 0; i < count && !transparent; ++i) transparent = rgba[4 * i + 3] != 255;
  if (transparent) {
    p.channels = 4;
    p.pixels.assign(rgba, rgba + 4 * count);
  } else {
    p.channels = 3;
    p.pixels.resize(3 * count);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&p.pixels[3 * i], rgba + 4 * i, 3);
  }
  return result;
}

}  // namespace picture
