#pragma once
// Turns a picture file's bytes (PNG, JPEG, BMP, GIF, TGA or PSD) into the
// bytes of a file the programs load: a 256-colour PCX of at most 320x200, or
// the 256x256 colour-mapped TGA texture gyrate4 reads. Palette entry 0 is
// black and kept for where the picture does not reach (the bars of --fit);
// the picture itself uses entries 1..255. Works on bytes in memory only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/picture/decode.h"
#include "tools/picture/placement.h"

namespace picture {

enum class OutputFormat { kPcx, kTga };

struct Size {
  int width = 0;
  int height = 0;
};

inline constexpr Size kScreenSize{320, 200};
inline constexpr Size kTextureSize{256, 256};
// Entries 1..255; entry 0 is the black around the picture.
inline constexpr int kPictureColours = 255;

struct Options {
  OutputFormat format = OutputFormat::kPcx;
  Size size = kScreenSize;  // a PCX's size; a TGA is always kTextureSize
  Framing framing = Framing::kFill;
  bool dither = true;
  DecodeLimits limits;  // the largest picture taken
};

// The format a file name asks for: .pcx or .tga, in any case.
std::optional<OutputFormat> format_for(std::string_view file_name);

// "WxH" with W 1..320 and H 1..200.
std::optional<Size> parse_size(std::string_view text);

struct Conversion {
  std::vector<std::uint8_t> file;  // empty when error is set
  std::string error;
  // What became of the picture, for the tool's report.
  int source_width = 0, source_height = 0;
  int colours = 0;     // palette entries the picture uses
  bool exact = false;  // its own colours, unchanged
};

Conversion convert(std::span<const std::uint8_t> input, const Options& options);

}  // namespace picture
