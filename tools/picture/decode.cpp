#include "tools/picture/decode.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <optional>

#include "tools/picture/decoder_memory.h"
#include "tools/picture/jpeg_guard.h"
#if MODE13_REDUCED_JPEG
#include "tools/picture/jpeg_reduced.h"
#endif
#include "tools/picture/png_guard.h"
#include "tools/picture/stb_byte_reader.h"

namespace picture {

namespace {

// The most stb_image allocates a pixel for any picture it decodes (an
// interlaced 16-bit PNG with alpha: the inflated rows, the picture and a
// pass of it), so a file whose data asks for more (a zlib bomb, say) is
// stopped long before the memory limit.
constexpr std::size_t kDecoderBytesPerPixel = 24;
constexpr std::size_t kDecoderSlack = std::size_t{16} << 20;

std::string dimensions(long long width, long long height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string limits_text(const DecodeLimits& limits) {
  const long long megapixels = limits.max_pixels / 1'000'000;
  return "at most " + std::to_string(limits.max_side) + " pixels a side and " +
         (megapixels > 0 ? std::to_string(megapixels) + " megapixels" : std::to_string(limits.max_pixels) + " pixels");
}

bool within(const DecodeLimits& limits, long long width, long long height) {
  return width <= limits.max_side && height <= limits.max_side && width * height <= limits.max_pixels;
}

std::string sanitised(const char* text) {
  std::string reason = text ? text : "unknown";
  // Some reasons quote bytes of the file (an unknown PNG chunk's name).
  for (char& c : reason)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return reason;
}

// What stb_image says of a file that does not begin as a PNG does.
constexpr const char* kPngSignatureReason = "bad png sig";

bool is_jpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

}  // namespace

DecodeResult decode_picture(std::span<const std::uint8_t> file, const DecodeLimits& limits,
                            [[maybe_unused]] WantedSize wanted) {
  DecodeResult result;
  std::optional<std::vector<std::uint8_t>> cleaned = without_empty_idat_chunks(file);
  std::span<const std::uint8_t> bytes = cleaned ? std::span<const std::uint8_t>(*cleaned) : file;
  if (bytes.empty()) {
    result.error = "the file is empty";
    return result;
  }
  if (bytes.size() > kMaxInputBytes) {
    result.error = kInputTooLarge;
    return result;
  }
  if (std::string hazard = jpeg_hazard(bytes); !hazard.empty()) {
    result.error = "cannot decode it (" + hazard + ")";
    return result;
  }
  // The size the header declares, before anything is allocated for it.
  int info_width = 0, info_height = 0, declared_channels = 0;
  const bool declared = stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &info_width,
                                              &info_height, &declared_channels) != 0;
  // A BMP stored top row first gives its height as a negative number.
  const long long declared_width = info_width;
  const long long declared_height = info_height < 0 ? -static_cast<long long>(info_height) : info_height;
  if (declared && !within(limits, declared_width, declared_height)) {
    result.error = "declares " + dimensions(declared_width, declared_height) + " pixels, more than picture takes (" +
                   limits_text(limits) + ")";
    return result;
  }
  if (std::optional<PngSize> png = png_declared_size(bytes); !declared && png && !within(limits, png->width, png->height)) {
    result.error = "declares " + dimensions(png->width, png->height) + " pixels, more than picture takes (" +
                   limits_text(limits) + ")";
    return result;
  }
  const std::string declared_size =
      declared ? " (" + dimensions(declared_width, declared_height) + " pixels)" : std::string();
  const std::size_t pixels = declared && declared_width > 0 && declared_height > 0
                                 ? static_cast<std::size_t>(declared_width) * static_cast<std::size_t>(declared_height)
                                 : 0;
  // The file, and the copy of it without its empty chunks where one was made.
  const std::size_t input_bytes = file.size() + (cleaned ? cleaned->size() : 0);
  const std::size_t budget = std::min(limits.memory - std::min(limits.memory, input_bytes),
                                      kDecoderSlack + bytes.size() + kDecoderBytesPerPixel * pixels);
  auto out_of_memory = [&] {
    return "decoding it needs more than " + std::to_string(budget >> 20) + " MiB of memory" + declared_size;
  };
  auto damaged = [&result](const std::string& damage) {
    result.error = "cannot decode it (" + damage + ")";
    return result;
  };
  bool damage_checked = false;
#if MODE13_REDUCED_JPEG
  const std::optional<ReducedJpegPlan> reduced =
      declared && is_jpeg(bytes) ? plan_jpeg_reduced(bytes, info_width, info_height, wanted) : std::nullopt;
  if (reduced && reduced->memory <= budget && jpeg_scan_header_damage(bytes).empty()) {
    // The walk over the scans' data on another core while the picture
    // decodes: it only reads the bytes, and with the headers sound the
    // decode costs what a photo's does whatever the walk finds. What it
    // finds is said rather than the picture.
    std::future<std::string> damage =
        std::async(std::launch::async | std::launch::deferred, jpeg_damage, bytes);
    std::optional<DecodedPicture> picture = decode_jpeg_reduced(bytes, info_width, info_height, *reduced);
    if (std::string found = damage.get(); !found.empty()) return damaged(found);
    damage_checked = true;
    if (picture) {
      result.picture = std::move(*picture);
      return result;
    }
  }
#endif
  if (!damage_checked)
    if (std::string damage = jpeg_damage(bytes); !damage.empty()) return damaged(damage);
#if MODE13_REDUCED_JPEG
  // Its coefficients and output past the budget: the whole decode needs
  // more still.
  if (reduced && reduced->memory > budget) {
    result.error = out_of_memory();
    return result;
  }
#endif
  DecoderMemoryBudget memory(budget);

  int width = 0, height = 0, channels_in_file = 0;
  // Four channels out, so grey, palette and alpha pictures all arrive the
  // same way; pictures without alpha are narrowed to three below. A JPEG
  // has no alpha, and comes as three at once.
  const int channels_out = is_jpeg(bytes) ? 3 : 4;
  StbByteReader reader(bytes);
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
      stbi_load_from_callbacks(&StbByteReader::callbacks, &reader, &width, &height, &channels_in_file, channels_out),
      stbi_image_free);
  if (!decoded) {
    const std::string reason = sanitised(stbi_failure_reason());
    if (memory.exceeded())
      result.error = out_of_memory();
    else if (reason == "outofmem")
      result.error = "not enough memory to decode it" + declared_size;
    else if (reason == "unknown image type")
      result.error = "not a picture in a format picture reads (PNG, JPEG, BMP, GIF, TGA, PSD)";
    else if (is_jpeg(bytes) && reason == kPngSignatureReason)
      // The JPEG decoder gives up without a reason of its own on a table
      // segment whose length does not match its tables (one cut short, say);
      // what is left is the PNG reader's, from its look at the file first.
      result.error = "cannot decode it (corrupt JPEG: a table cut short or of the wrong length)";
    else
      result.error = "cannot decode it (" + reason + ")";
    return result;
  }
  // stb_image lets some headers (PSD, for one) declare an empty picture.
  if (width <= 0 || height <= 0) {
    result.error = "the picture is empty (" + dimensions(width, height) + " pixels)";
    return result;
  }
  if (!within(limits, width, height)) {
    result.error = "is " + dimensions(width, height) + " pixels, more than picture takes (" + limits_text(limits) + ")";
    return result;
  }
  if (reader.ran_out()) {
    result.error = "the file ends before its pixels (" + dimensions(width, height) + " pixels)";
    return result;
  }
  DecodedPicture& p = result.picture;
  p.width = p.photo_width = width;
  p.height = p.photo_height = height;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const stbi_uc* decoded_pixels = decoded.get();
  // Alpha is kept only where some pixel is not opaque: GIF always reports
  // an alpha channel and a PNG's transparent colour key reports none, so the
  // pixels decide, and an opaque picture is treated exactly like the same
  // colours without alpha.
  bool transparent = false;
  if (channels_out == 4)
    for (std::size_t i = 0; i < count && !transparent; ++i) transparent = decoded_pixels[4 * i + 3] != 255;
  p.channels = transparent ? 4 : 3;
  // The copy is the decoder's memory too, until its own is freed.
  if (!memory.fits(p.channels * count)) {
    result = {};
    result.error = out_of_memory();
    return result;
  }
  if (channels_out == p.channels) {
    p.pixels.assign(decoded_pixels, decoded_pixels + p.channels * count);
  } else {
    p.pixels.resize(3 * count);
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&p.pixels[3 * i], decoded_pixels + 4 * i, 3);
  }
  return result;
}

}  // namespace picture
