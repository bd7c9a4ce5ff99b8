#include "support/pcx.h"

#include <array>
#include <cstring>

#include "platform/machine.h"
#include "support/bytereader.h"
#include "support/fileio.h"

namespace support {

namespace {
std::uint8_t status = kPcxLoaded;

constexpr std::uint32_t kHeaderBytes = 128;
constexpr std::uint8_t kPaletteMarker = 12;

std::uint16_t word_at(const std::array<std::uint8_t, kHeaderBytes>& h, int offset) {
  return static_cast<std::uint16_t>(h[offset] | (h[offset + 1] << 8));
}

// The byte at file size - 769 is the palette marker.
bool palette_marker_present(File& file) {
  file.seek(file.size() - 769);
  std::uint8_t marker = 0;
  bool read = pc::machine().take_io_result() == 0 && file.block_read(&marker, 1) == 1;
  return read && marker == kPaletteMarker;
}

// Decodes the run-length image data into the picture. A run is never split:
// when it passes the end of a row, all its copies are stored and the next row
// starts correspondingly later. When the file pads each scan line beyond the
// image width (bytes per line > width), the padding is decoded and dropped,
// so the next row starts in its place.
void decode_image(File& file, std::uint8_t* picture, int xmax, int ymax, int bytes_per_line) {
  const int width = xmax + 1;
  const int line = bytes_per_line > width ? bytes_per_line : width;
  std::uint32_t p = 0;
  reset_reader();
  for (int row = 0; row <= ymax; ++row) {
    int column = 0;
    auto store = [&](std::uint8_t value) {
      bool padding = line > width && column >= width;
      if (!padding) {
        if (p < kPictureBytes) picture[p] = value;  // a malformed file's overflow is dropped
        ++p;
      }
      ++column;
    };
    while (column < line) {
      std::uint8_t b = read_byte(file);
      if (b >= 192) {
        int repeat = b & 63;
        std::uint8_t value = read_byte(file);
        while (repeat-- > 0) store(value);
      } else {
        store(b);
      }
    }
    p += 319 - xmax;
  }
}
}  // namespace

std::uint8_t pcx_status() { return status; }

BlockAddress load_pcx(const std::string& name, Palette& palette) {
  status = kPcxLoaded;
  File file;
  if (!open_for_read(file, name)) {
    status = kPcxNotOpened;
    return kNil;
  }
  if (largest_free() < kPictureBytes) {
    status = kPcxNoMemory;
    close_file(file);
    return kNil;
  }
  BlockAddress block = alloc_block(kPictureBytes);
  std::uint8_t* picture = block_bytes(block, kPictureBytes);
  std::memset(picture, 0, kPictureBytes);

  std::array<std::uint8_t, kHeaderBytes> header{};
  file.seek(0);
  bool whole_header = file.block_read(header.data(), kHeaderBytes) == kHeaderBytes;
  const int encoding = header[2];
  const int bits_per_pixel = header[3];
  const int xmax = word_at(header, 8);
  const int ymax = word_at(header, 10);
  const int bytes_per_line = word_at(header, 66);

  if (!whole_header || bits_per_pixel != 8 || xmax > 319 || ymax > 199)
    status = kPcxBadFormat;
  else if (encoding != 1)
    status = kPcxNotEncoded;
  else if (!palette_marker_present(file))
    status = kPcxNoPalette;
  if (status != kPcxLoaded) {
    free_block(block);
    close_file(file);
    return kNil;
  }

  std::array<std::uint8_t, 768> colours{};
  file.block_read(colours.data(), colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) palette[i] = colours[i] >> 2;

  file.seek(kHeaderBytes);
  decode_image(file, picture, xmax, ymax, bytes_per_line);
  close_file(file);
  return block;
}

}  // namespace support
