#include "tools/picture/jpeg_guard.h"

#include <cstddef>

namespace picture {

namespace {

// A reader that, like the decoder's, gives 0 past the end.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool at_end() const { return pos_ >= bytes_.size(); }
  std::uint8_t next() { return pos_ < bytes_.size() ? bytes_[pos_++] : (pos_++, 0); }
  std::uint8_t peek() const { return pos_ < bytes_.size() ? bytes_[pos_] : 0; }
  int word() {
    int high = next();
    return high << 8 | next();
  }
  void skip(std::size_t n) { pos_ += n; }
  void back() { --pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

bool is_restart(std::uint8_t m) { return m >= 0xD0 && m <= 0xD7; }

// A DHT segment: tables of a class byte, 16 counts and that many values,
// read until its length is used up, as the decoder reads them. False on a
// table of more than 256 codes; stops the walk (stop = true) where the
// decoder would give up on the segment.
bool tables_fit(Bytes& in, bool& stop) {
  int left = in.word() - 2;
  while (left > 0) {
    in.next();  // table class and number
    int codes = 0;
    for (int i = 0; i < 16; ++i) codes += in.next();
    if (codes > 256) return false;
    in.skip(static_cast<std::size_t>(codes));
    left -= 17 + codes;
  }
  stop = left != 0;
  return true;
}

// Past a scan's entropy-coded data: up to the next 0xFF that is neither a
// stuffed zero nor a restart marker.
void skip_scan_data(Bytes& in) {
  while (!in.at_end()) {
    if (in.next() != 0xFF) continue;
    std::uint8_t m = in.peek();
    if (m == 0x00 || is_restart(m)) {
      in.next();
      continue;
    }
    in.back();  // onto the 0xFF
    return;
  }
}

}  // namespace

bool jpeg_huffman_tables_fit(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return true;  // not a JPEG
  Bytes in(bytes.subspan(2));
  while (!in.at_end()) {
    // Like the decoder: anything before a 0xFF is padding, fill 0xFFs too.
    if (in.next() != 0xFF) continue;
    std::uint8_t m = in.next();
    while (m == 0xFF) m = in.next();
    if (m == 0xD9) return true;  // end of image
    if (m == 0x00 || m == 0x01 || is_restart(m)) continue;
    if (m == 0xC4) {
      bool stop = false;
      if (!tables_fit(in, stop)) return false;
      if (stop) return true;
      continue;
    }
    int length = in.word();
    if (length < 2) return true;  // the decoder gives up here
    in.skip(static_cast<std::size_t>(length - 2));
    if (m == 0xDA) skip_scan_data(in);
  }
  return true;
}

}  // namespace picture
