#include "tools/picture/jpeg_guard.h"

#include <algorithm>
#include <array>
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

constexpr std::uint8_t kStartOfImage = 0xD8, kEndOfImage = 0xD9, kHuffmanTables = 0xC4,
                       kStartOfScan = 0xDA, kProgressiveFrame = 0xC2;

bool is_restart(std::uint8_t m) { return m >= 0xD0 && m <= 0xD7; }
bool is_frame(std::uint8_t m) { return m == 0xC0 || m == 0xC1 || m == kProgressiveFrame; }

// The decoder's view: which of the four DC and four AC tables the file has
// defined so far, and what kind of frame it is.
struct Walk {
  std::array<bool, 4> dc{}, ac{};
  bool framed = false, progressive = false;
  bool stop = false;  // where the decoder gives up on the file
};

// A DHT segment: tables of a class-and-number byte, 16 counts and that many
// values, read until its length is used up, as the decoder reads them.
std::string read_tables(Bytes& in, Walk& walk) {
  int left = in.word() - 2;
  while (left > 0) {
    std::uint8_t id = in.next();
    int codes = 0;
    for (int i = 0; i < 16; ++i) codes += in.next();
    if (codes > 256) return "corrupt JPEG: a Huffman table of more than 256 codes";
    if ((id >> 4) > 1 || (id & 15) > 3) {
      walk.stop = true;  // the decoder refuses such a table
      return "";
    }
    ((id >> 4) == 0 ? walk.dc : walk.ac)[id & 15] = true;
    in.skip(static_cast<std::size_t>(codes));
    left -= 17 + codes;
  }
  walk.stop = left != 0;
  return "";
}

// A scan header: every table the scan will decode with must be defined.
// Baseline scans use each component's DC and AC tables; progressive ones
// the DC tables for a first DC pass, none for a DC refinement, and the AC
// tables for AC passes.
std::string check_scan(Bytes& in, const Walk& walk) {
  int length = in.word();
  int components = in.next();
  std::array<std::uint8_t, 4> tables{};
  for (int i = 0; i < components; ++i) {
    in.next();  // component id
    std::uint8_t t = in.next();
    if (i < 4) tables[static_cast<std::size_t>(i)] = t;
  }
  int first = in.next();
  in.next();  // last coefficient
  int approximation = in.next();
  in.skip(static_cast<std::size_t>(std::max(0, length - 6 - 2 * components)));
  if (!walk.framed || components < 1 || components > 4) return "";  // the decoder refuses these
  bool dc = !walk.progressive || (first == 0 && (approximation >> 4) == 0);
  bool ac = !walk.progressive || first != 0;
  for (int i = 0; i < components; ++i) {
    int dc_table = tables[static_cast<std::size_t>(i)] >> 4, ac_table = tables[static_cast<std::size_t>(i)] & 15;
    if (dc_table > 3 || ac_table > 3) return "";  // refused too
    if ((dc && !walk.dc[static_cast<std::size_t>(dc_table)]) || (ac && !walk.ac[static_cast<std::size_t>(ac_table)]))
      return "corrupt JPEG: a scan uses a Huffman table the file never defines";
  }
  return "";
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

std::string jpeg_hazard(std::span<const std::uint8_t> bytes) {
  // The decoder takes 0xFF, any fill 0xFFs, then the start-of-image marker.
  Bytes in(bytes);
  if (in.next() != 0xFF) return "";
  std::uint8_t m = in.next();
  while (m == 0xFF) m = in.next();
  if (m != kStartOfImage) return "";
  Walk walk;
  while (!in.at_end() && !walk.stop) {
    // Anything before a 0xFF is padding to the decoder; fill 0xFFs too.
    if (in.next() != 0xFF) continue;
    m = in.next();
    while (m == 0xFF) m = in.next();
    if (m == kEndOfImage) break;
    if (m == 0x00 || m == 0x01 || is_restart(m)) continue;
    if (m == kHuffmanTables) {
      if (std::string hazard = read_tables(in, walk); !hazard.empty()) return hazard;
      continue;
    }
    if (m == kStartOfScan) {
      if (std::string hazard = check_scan(in, walk); !hazard.empty()) return hazard;
      skip_scan_data(in);
      continue;
    }
    if (is_frame(m) && !walk.framed) {
      walk.framed = true;
      walk.progressive = m == kProgressiveFrame;
    }
    int length = in.word();
    if (length < 2) break;  // the decoder gives up here
    in.skip(static_cast<std::size_t>(length - 2));
  }
  return "";
}

}  // namespace picture
