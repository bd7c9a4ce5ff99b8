#include "tools/picture/jpeg_guard.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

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
                       kStartOfScan = 0xDA, kProgressiveFrame = 0xC2,
                       kRestartInterval = 0xDD;

bool is_restart(std::uint8_t m) { return m >= 0xD0 && m <= 0xD7; }
bool is_frame(std::uint8_t m) { return m == 0xC0 || m == 0xC1 || m == kProgressiveFrame; }

// The most scans a progressive JPEG may have. The decoder walks the whole
// picture for every scan, so the scans, not the bytes, set its time: a few
// bytes each, repeated, keep it busy for minutes. Encoders write 6 to 10
// (a few more when they search for the smallest file); this is far past
// any of them and still decodes the largest picture in a few seconds.
constexpr int kMaxProgressiveScans = 64;

// The decoder's view: which of the four DC and four AC tables the file has
// defined so far, what kind of frame it is, its components and which of
// them a scan has coded.
struct Walk {
  std::array<bool, 4> dc{}, ac{};
  bool framed = false, progressive = false;
  std::array<int, 4> component_ids{};
  std::array<bool, 4> coded{};
  int components = 0, scans = 0;
  int restart_interval = 0;  // MCUs between restart markers; 0: none
  bool stop = false;  // where the decoder gives up on the file
};

// A frame header: the component ids, after precision, height and width.
void read_frame(Bytes& in, Walk& walk, int length) {
  for (int i = 0; i < 5; ++i) in.next();
  const int components = in.next();
  for (int i = 0; i < components; ++i) {
    const int id = in.next();
    in.next(), in.next();  // sampling and quantisation table
    if (i < 4) walk.component_ids[static_cast<std::size_t>(i)] = id;
  }
  walk.components = components;
  in.skip(static_cast<std::size_t>(std::max(0, length - 8 - 3 * components)));
}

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
//
// A sequential frame codes each component in exactly one scan: a second
// scan of one is damage (the decoder would decode the whole picture again
// and paint over the first). A progressive one takes at most
// kMaxProgressiveScans scans.
std::string check_scan(Bytes& in, Walk& walk) {
  int length = in.word();
  int components = in.next();
  std::array<std::uint8_t, 4> tables{};
  std::array<int, 4> ids{};
  for (int i = 0; i < components; ++i) {
    std::uint8_t id = in.next();
    std::uint8_t t = in.next();
    if (i < 4) tables[static_cast<std::size_t>(i)] = t, ids[static_cast<std::size_t>(i)] = id;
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
  if (walk.progressive) {
    if (++walk.scans > kMaxProgressiveScans)
      return "a JPEG of more than " + std::to_string(kMaxProgressiveScans) + " scans, more than any photo has";
    return "";
  }
  for (int i = 0; i < components; ++i) {
    const int n = std::min(walk.components, 4);
    const auto* frame_ids = walk.component_ids.data();
    const int at = static_cast<int>(std::find(frame_ids, frame_ids + n, ids[static_cast<std::size_t>(i)]) - frame_ids);
    if (at == n) return "";  // a component the frame lacks: the decoder refuses it
    if (walk.coded[static_cast<std::size_t>(at)]) return "corrupt JPEG: a component coded in two scans";
    walk.coded[static_cast<std::size_t>(at)] = true;
  }
  return "";
}

// Past a scan's entropy-coded data: up to the next 0xFF that is neither a
// stuffed zero nor a restart marker. With a restart interval the markers
// count 0 to 7 and round again; one out of turn means data lost or
// shuffled, which the decoder would take silently, decoding the intervals
// into the wrong places.
std::string skip_scan_data(Bytes& in, const Walk& walk) {
  int next_restart = 0;
  while (!in.at_end()) {
    if (in.next() != 0xFF) continue;
    std::uint8_t m = in.peek();
    if (m == 0x00 || is_restart(m)) {
      in.next();
      if (m != 0x00 && walk.restart_interval > 0) {
        if (m - 0xD0 != next_restart) return "corrupt JPEG: restart markers out of order";
        next_restart = (next_restart + 1) % 8;
      }
      continue;
    }
    in.back();  // onto the 0xFF
    return "";
  }
  return "";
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
      if (std::string hazard = skip_scan_data(in, walk); !hazard.empty()) return hazard;
      continue;
    }
    if (m == kRestartInterval) {
      const int length = in.word();
      walk.restart_interval = in.word();
      if (length != 4) break;  // the decoder refuses it
      continue;
    }
    int length = in.word();
    if (is_frame(m) && !walk.framed && length >= 8) {
      walk.framed = true;
      walk.progressive = m == kProgressiveFrame;
      read_frame(in, walk, length);
      continue;
    }
    if (length < 2) break;  // the decoder gives up here
    in.skip(static_cast<std::size_t>(length - 2));
  }
  return "";
}

}  // namespace picture
