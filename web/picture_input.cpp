#include "web/picture_input.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <string_view>

#include "tools/picture/picture.h"

namespace web {

namespace {
// Photo formats by their first bytes. None of these can begin a PCX (whose
// first byte is 0Ah) or a TGA the programs read (whose second byte, the
// colour map type, is 0 or 1), so a picture file is never mistaken for one.
constexpr std::array<std::string_view, 5> kPhotoMagic = {"\x89PNG", "\xFF\xD8\xFF", "GIF8", "BM",
                                                         "8BPS"};

// A photo's first bytes, or a file too short to hold them but begun as
// them (a photo cut short, for the decoder to refuse).
bool is_photo(std::span<const std::uint8_t> file) {
  return std::any_of(kPhotoMagic.begin(), kPhotoMagic.end(), [&](std::string_view magic) {
    const std::size_t n = std::min(file.size(), magic.size());
    return n > 0 && std::equal(magic.begin(), magic.begin() + static_cast<std::ptrdiff_t>(n), file.begin(),
                               [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
  });
}

// Whether the file begins as a PCX (the 0Ah mark, a version, run-length or
// no encoding) or a TGA (a colour map type of 0 or 1 and an image type TGA
// has): the programs' loaders then take it or refuse it with their own
// line. Anything else (a text file, whatever its name) would reach them
// only to fail, ending the effect that ran for nothing.
bool is_pcx_or_tga(std::span<const std::uint8_t> file) {
  if (file.size() < 3) return false;
  const bool pcx = file[0] == 0x0A && (file[1] == 0 || (file[1] >= 2 && file[1] <= 5)) && file[2] <= 1;
  const std::uint8_t type = file[2];
  const bool tga = file[1] <= 1 && (type <= 3 || (type >= 9 && type <= 11));
  return pcx || tga;
}
}  // namespace

PictureFile picture_for_program(programs::Input input, std::span<const std::uint8_t> file) {
  if (input == programs::Input::plasma_data)
    return {{}, "plasma plays its own data and takes no picture."};
  if (file.size() > kLargestPictureFile)
    return {{}, "That file is too large to be a picture for these effects."};
  // Nothing thrown may leave here: the page would see only a number, the
  // address of the exception. Running out of memory (wasm memory that
  // cannot grow further) is said as such.
  try {
    if (!is_photo(file)) {
      // An empty file too goes to the loader, which says it is not one.
      if (!file.empty() && !is_pcx_or_tga(file)) return {{}, std::string(kNotAPicture)};
      return {std::vector<std::uint8_t>(file.begin(), file.end()), {}};
    }
    // The same conversion as the picture tool's, with its defaults.
    picture::Options options;
    options.format = input == programs::Input::tga ? picture::OutputFormat::kTga : picture::OutputFormat::kPcx;
    picture::Conversion converted = picture::convert(file, options);
    if (!converted.error.empty()) return {{}, "That picture cannot be read: " + converted.error + "."};
    return {std::move(converted.file), {}};
  } catch (const std::bad_alloc&) {
    return {{}, "There is not enough memory to convert that picture."};
  } catch (const std::exception& e) {
    return {{}, "That picture cannot be converted: " + std::string(e.what()) + "."};
  }
}

}  // namespace web
