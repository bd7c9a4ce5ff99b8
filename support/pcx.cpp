#include "support/pcx.h"

#include <array>
#include <cstring>

#include "support/bytereader.h"
#include "support/fileio.h"

namespace support {

namespace {
constexpr std::uint32_t kHeaderBytes = 128;
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::uint8_t kPcxManufacturer = 0x0A;  // the first byte of every PCX file

std::uint16_t word_at(const std::array<std::uint8_t, kHeaderBytes>& h, int offset) {
  return static_cast<std::uint16_t>(h[offset] | (h[offset + 1] << 8));
}

// The byte at file size - 769 is the palette marker.
bool palette_marker_present(File& file) {
  file.seek(file.size() - 769);
  std::uint8_t marker = 0;
  bool read = file.files().take_result() == 0 && file.block_read(&marker, 1) == 1;
  return read && marker == kPaletteMarker;
}

// Decodes the run-length image data into the picture, Xmax + 1 decoded
// bytes per row. A run is never split: when it passes the end of a row, all
// its copies are stored and the next row starts correspondingly later.
// Bytes a malformed file would store past the block are dropped.
void decode_rows(Run& run, File& file, std::uint8_t* picture, int xmax, int ymax) {
  std::uint32_t p = 0;
  auto store = [&](std::uint8_t value) {
    if (p < kPictureBytes) picture[p] = value;
    ++p;
  };
  for (int row = 0; row <= ymax; ++row) {
    int remaining = xmax + 1;
    while (remaining > 0) {
      std::uint8_t b = read_byte(run, file);
      if (b >= 192) {
        int repeat = b & 63;
        std::uint8_t value = read_byte(run, file);
        for (; repeat > 0; --repeat, --remaining) store(value);
      } else {
        store(b);
        --remaining;
      }
    }
    p += 319 - xmax;
  }
}

// Decodes image data whose scan lines are padded to bytes_per_line, longer
// than the image is wide (as PCX writers store odd widths): the decoded
// bytes form scan lines of that length, the first Xmax + 1 of each line are
// the row's pixels and the rest is dropped. A run that passes the end of a
// scan line goes on at the start of the next, so the rows stay upright.
// At the end of the file it stops: the rest of the picture stays 0, as the
// zeros read_byte would go on returning would leave it, without reading
// for every byte of a scan line that may be 65535 bytes long.
void decode_padded_lines(Run& run, File& file, std::uint8_t* picture, int xmax, int ymax,
                         int bytes_per_line) {
  const int width = xmax + 1;
  int row = 0;
  int column = 0;
  auto store = [&](std::uint8_t value) {
    if (row > ymax) return;  // past the last row: what is left of a run
    if (column < width) picture[row * 320 + column] = value;
    if (++column == bytes_per_line) {
      column = 0;
      ++row;
    }
  };
  while (row <= ymax) {
    std::uint8_t b = read_byte(run, file);
    if (reader_eof(run)) break;
    if (b >= 192) {
      int repeat = b & 63;
      std::uint8_t value = read_byte(run, file);
      while (repeat-- > 0) store(value);
    } else {
      store(b);
    }
  }
}
}  // namespace

std::uint8_t pcx_status(Run& run) { return run.modules.pcx_status; }

BlockAddress load_pcx(Run& run, const std::string& name, Palette& palette) {
  // The module's status byte, kept with the run's other module variables.
  std::uint8_t& status = run.modules.pcx_status;
  status = kPcxLoaded;
  File file(run);
  if (!open_for_read(file, name)) {
    status = kPcxNotOpened;
    return kNil;
  }
  if (largest_free(run) < kPictureBytes) {
    status = kPcxNoMemory;
    close_file(file);
    return kNil;
  }
  BlockAddress block = alloc_block(run, kPictureBytes);
  std::uint8_t* picture = block_bytes(run, block, kPictureBytes);
  std::memset(picture, 0, kPictureBytes);

  std::array<std::uint8_t, kHeaderBytes> header{};
  file.seek(0);
  bool whole_header = file.block_read(header.data(), kHeaderBytes) == kHeaderBytes;
  const int manufacturer = header[0];
  const int planes = header[65];
  const int encoding = header[2];
  const int bits_per_pixel = header[3];
  const int xmax = word_at(header, 8);
  const int ymax = word_at(header, 10);
  const int bytes_per_line = word_at(header, 66);

  // A 24-bit picture is three planes of 8 bits: decoded as one it would be
  // garbage, so it is refused like every other format this loader cannot show.
  if (!whole_header || manufacturer != kPcxManufacturer || planes != 1 || bits_per_pixel != 8 ||
      xmax > 319 || ymax > 199)
    status = kPcxBadFormat;
  else if (encoding != 1)
    status = kPcxNotEncoded;
  else if (!palette_marker_present(file))
    status = kPcxNoPalette;
  if (status != kPcxLoaded) {
    free_block(run, block);
    close_file(file);
    return kNil;
  }

  std::array<std::uint8_t, 768> colours{};
  file.block_read(colours.data(), colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) palette[i] = colours[i] >> 2;

  file.seek(kHeaderBytes);
  reset_reader(run);
  if (bytes_per_line > xmax + 1)
    decode_padded_lines(run, file, picture, xmax, ymax, bytes_per_line);
  else
    decode_rows(run, file, picture, xmax, ymax);
  close_file(file);
  return block;
}

}  // namespace support
