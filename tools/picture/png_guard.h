#pragma once
// A PNG may hold IDAT chunks of no bytes. stb_image 2.27 copies each IDAT
// chunk into its growing buffer, and for an empty one before any data that
// buffer is still a null pointer, which memcpy must never be given (the
// sanitizers stop there, and a compiler may drop later null checks). Such
// chunks carry nothing, so they are taken out before decoding.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace picture {

// The PNG without its empty IDAT chunks; nothing when it has none (or is not
// a PNG).
std::optional<std::vector<std::uint8_t>> without_empty_idat_chunks(std::span<const std::uint8_t> bytes);

// The width and height a PNG's header declares, for the failure line:
// stb_image's info call refuses a PNG of more than a GiB of pixels without
// saying what its size was. Nothing for a file that is not a PNG.
struct PngSize {
  long long width = 0, height = 0;
};
std::optional<PngSize> png_declared_size(std::span<const std::uint8_t> bytes);

}  // namespace picture
