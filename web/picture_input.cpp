#include "web/picture_input.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace web {

namespace {
struct Signature {
  std::string_view format;
  std::string_view magic;
};

// Photo formats by their first bytes. None of these can begin a PCX (whose
// first byte is 0Ah) or a TGA the programs read (whose second byte, the
// colour map type, is 0 or 1), so a picture file is never mistaken for one.
constexpr std::array kPhotoFormats = {
    Signature{"PNG", "\x89PNG"},
    Signature{"JPEG", "\xFF\xD8\xFF"},
    Signature{"GIF", "GIF8"},
    Signature{"BMP", "BM"},
};

bool starts_with(std::span<const std::uint8_t> file, std::string_view magic) {
  return file.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), file.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}
}  // namespace

PictureFile picture_for_program(programs::Input input, std::span<const std::uint8_t> file) {
  if (input == programs::Input::plasma_data)
    return {{}, "plasma plays its own data and takes no picture."};
  if (file.size() > kLargestPictureFile)
    return {{}, "That file is too large to be a picture for these effects."};
  for (const Signature& photo : kPhotoFormats)
    if (starts_with(file, photo.magic))
      return {{},
              std::string(photo.format) +
                  " pictures cannot be converted here yet: open a " +
                  (input == programs::Input::tga ? "256x256 colour-mapped TGA"
                                                 : "PCX (256 colours, up to 320x200)") +
                  " file."};
  return {std::vector<std::uint8_t>(file.begin(), file.end()), {}};
}

}  // namespace web
