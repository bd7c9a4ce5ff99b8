#include "programs/gyrate4/tga.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "support/fileio.h"

namespace gyrate4::tga {

namespace {

constexpr std::uint32_t kHeaderBytes = 18;
constexpr std::uint8_t kTopLeftOrigin = 0x20;  // descriptor bit 5
constexpr std::uint8_t kColourMapped = 1;
constexpr std::uint8_t kRunLengthColourMapped = 9;

struct Header {
  std::uint8_t id_length;
  std::uint8_t image_type;
  std::uint16_t map_first;
  std::uint16_t map_length;
  std::uint8_t map_entry_bits;
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t pixel_depth;
  std::uint8_t descriptor;
};

Header parse_header(const std::array<std::uint8_t, kHeaderBytes>& h) {
  auto word = [&](int at) { return static_cast<std::uint16_t>(h[at] | (h[at + 1] << 8)); };
  return Header{h[0], h[2], word(3), word(5), h[7], word(12), word(14), h[16], h[17]};
}

// A true-colour or grey picture would come out as noise through the Palette.
bool eight_bit_colour_mapped(const Header& h) {
  return (h.image_type == kColourMapped || h.image_type == kRunLengthColourMapped) &&
         h.pixel_depth == 8;
}

// Sequential reads through a small buffer, for the run-length packets.
class PacketReader {
 public:
  explicit PacketReader(pc::RuntimeFile& file) : file_(file) {}
  // The next byte, or false at the end of the file.
  bool next(std::uint8_t& byte) {
    if (at_ == filled_) {
      filled_ = file_.block_read(buffer_.data(), static_cast<std::uint32_t>(buffer_.size()));
      at_ = 0;
      if (filled_ == 0) return false;
    }
    byte = buffer_[at_++];
    return true;
  }

 private:
  pc::RuntimeFile& file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::uint32_t filled_ = 0;
  std::uint32_t at_ = 0;
};

// Colour map entries, blue, green, red (and alpha, skipped), into the
// Palette's red, green, blue, each shifted down to six bits. Entries are
// read one byte at a time so each lands in its place; a file that ends
// early leaves the rest of the Palette as it was.
void read_colour_map(pc::RuntimeFile& file, const Header& h, support::Palette& palette) {
  const std::uint32_t entry_bytes = h.map_entry_bits == 32 ? 4 : 3;
  for (std::uint32_t k = 0; k < h.map_length; ++k) {
    const std::uint32_t entry = std::uint32_t{h.map_first} + k;
    std::array<std::uint8_t, 4> bgr{};
    const std::uint32_t got = file.block_read(bgr.data(), entry_bytes);
    if (entry > 255) continue;
    for (std::uint32_t c = 0; c < std::min<std::uint32_t>(got, 3); ++c)
      palette[3 * entry + 2 - c] = static_cast<std::uint8_t>(bgr[c] >> 2);
    if (got < entry_bytes) return;
  }
}

// Where picture row i (in file order) goes in the Texture.
std::uint32_t texture_row(const Header& h, std::uint32_t i) {
  const std::uint32_t r = (h.descriptor & kTopLeftOrigin) ? i : h.height - 1u - i;
  return (r * 256u) % kTextureBytes;
}

void read_plain_rows(pc::RuntimeFile& file, const Header& h, std::int64_t pixels_at,
                     std::uint8_t* texture) {
  const std::uint32_t kept = std::min<std::uint32_t>(h.width, 256);
  for (std::uint32_t i = 0; i < h.height; ++i) {
    if (h.width > 256) file.seek(pixels_at + std::int64_t{i} * h.width);
    file.block_read(texture + texture_row(h, i), kept);
  }
}

// Run-length packets, each decoded as spans of rows: the rest of the current
// row, then on into the next ones. A run fills its span at once and columns
// past 255 are skipped rather than visited, so the work follows the packets
// and rows in the file, never the picture's declared size.
void read_run_length_rows(pc::RuntimeFile& file, const Header& h, std::uint8_t* texture) {
  PacketReader in(file);
  std::uint32_t row = 0;     // in file order
  std::uint32_t column = 0;  // of the next pixel
  std::uint8_t packet;
  while (row < h.height && in.next(packet)) {
    std::uint32_t count = (packet & 0x7Fu) + 1;
    const bool run = (packet & 0x80) != 0;
    std::uint8_t value = 0;
    if (run && !in.next(value)) return;
    while (count > 0 && row < h.height) {
      const std::uint32_t span = std::min<std::uint32_t>(count, h.width - column);
      std::uint8_t* out = texture + texture_row(h, row);
      const std::uint32_t kept_end = std::min<std::uint32_t>(column + span, 256);
      if (run) {
        if (column < kept_end) std::memset(out + column, value, kept_end - column);
      } else {
        for (std::uint32_t x = column; x < column + span; ++x) {
          if (!in.next(value)) return;
          if (x < kept_end) out[x] = value;
        }
      }
      column += span;
      count -= span;
      if (column == h.width) {
        column = 0;
        ++row;
      }
    }
  }
}

}  // namespace

support::BlockAddress load_tga(support::Run& run, const std::string& name,
                               support::Palette& palette) {
  support::File file(run);
  pc::DosFiles& files = file.files();
  files.take_result();
  file.assign(name);
  file.open();
  if (files.take_result() != 0) return support::kNil;

  if (support::largest_free(run) < kTextureBytes) {
    file.close();
    files.take_result();
    return support::kNil;
  }
  support::BlockAddress block = support::alloc_block(run, kTextureBytes);
  std::uint8_t* texture = support::block_bytes(run, block, kTextureBytes);

  std::array<std::uint8_t, kHeaderBytes> raw{};
  const bool whole_header = file.block_read(raw.data(), kHeaderBytes) == kHeaderBytes;
  const Header h = parse_header(raw);
  if (!whole_header || !eight_bit_colour_mapped(h)) {
    support::free_block(run, block);
    file.close();
    files.take_result();
    return support::kNil;
  }

  file.seek(kHeaderBytes + h.id_length);
  if (h.map_entry_bits == 24 || h.map_entry_bits == 32) {
    read_colour_map(file, h, palette);
  }
  const std::uint32_t entry_bytes = (h.map_entry_bits + 7u) / 8u;
  const std::int64_t pixels_at =
      kHeaderBytes + h.id_length + std::int64_t{h.map_length} * entry_bytes;
  file.seek(pixels_at);

  if (h.width != 0) {
    if (h.image_type == kRunLengthColourMapped)
      read_run_length_rows(file, h, texture);
    else
      read_plain_rows(file, h, pixels_at, texture);
  }

  file.close();
  files.take_result();  // nothing after the open is a failure
  return block;
}

}  // namespace gyrate4::tga
