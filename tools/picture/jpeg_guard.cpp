#include "tools/picture/jpeg_guard.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "tools/picture/jpeg_scan_data.h"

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
  // Onto the next 0xFF, or to the end.
  void to_next_ff() {
    if (pos_ >= bytes_.size()) return;
    const void* ff = std::memchr(bytes_.data() + pos_, 0xFF, bytes_.size() - pos_);
    pos_ = ff ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - bytes_.data()) : bytes_.size();
  }
  void back() { --pos_; }
  std::size_t position() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

constexpr std::uint8_t kStartOfImage = 0xD8, kEndOfImage = 0xD9, kHuffmanTables = 0xC4,
                       kStartOfScan = 0xDA, kProgressiveFrame = 0xC2,
                       kRestartInterval = 0xDD;

bool is_restart(std::uint8_t m) { return m >= 0xD0 && m <= 0xD7; }
bool is_frame(std::uint8_t m) { return m == 0xC0 || m == 0xC1 || m == kProgressiveFrame; }

// How many times over a progressive JPEG's scans may cover its picture
// (the blocks of all its scans, over the blocks of all its components).
// The decoder walks every block of a scan however few bytes the scan has,
// so the scans, not the bytes, set its time: a few bytes each, repeated,
// kept it busy for minutes. Encoders' scans cover a picture 5 to 9 times
// (libjpeg's default about 5, searching for the smallest file 9 at most);
// this is far past any of them, and holds a file to about twice the time
// a photo of its size takes.
constexpr long long kMaxProgressivePasses = 16;

// The decoder's view: which of the four DC and four AC tables the file has
// defined so far and what they are, what kind of frame it is, its size and
// components (their sampling factors) and which of them a scan has coded.
struct Walk {
  std::array<bool, 4> dc{}, ac{};
  std::array<JpegHuffmanTable, 4> dc_tables{}, ac_tables{};
  bool framed = false, progressive = false;
  int width = 0, height = 0;
  std::array<int, 4> component_ids{}, horizontal{}, vertical{};
  std::array<bool, 4> coded{};
  int components = 0;
  long long scan_blocks = 0;  // of the progressive scans so far
  int restart_interval = 0;  // MCUs between restart markers; 0: none
  bool damage = false;  // looking for damage and excess work too, not only hazards
  bool stop = false;  // where the decoder gives up on the file
};

// A frame header: the component ids, after precision, height and width.
void read_frame(Bytes& in, Walk& walk, int length) {
  in.next();  // precision
  walk.height = in.word();
  walk.width = in.word();
  const int components = in.next();
  for (int i = 0; i < components; ++i) {
    const int id = in.next();
    const int sampling = in.next();
    in.next();  // quantisation table
    if (i < 4) {
      const auto at = static_cast<std::size_t>(i);
      walk.component_ids[at] = id;
      walk.horizontal[at] = sampling >> 4;
      walk.vertical[at] = sampling & 15;
    }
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
    JpegHuffmanTable table;
    int codes = 0;
    for (std::uint8_t& count : table.counts) codes += count = in.next();
    if (codes > 256) return "corrupt JPEG: a Huffman table of more than 256 codes";
    if ((id >> 4) > 1 || (id & 15) > 3) {
      walk.stop = true;  // the decoder refuses such a table
      return "";
    }
    ((id >> 4) == 0 ? walk.dc : walk.ac)[id & 15] = true;
    for (int i = 0; i < codes; ++i) table.symbols[static_cast<std::size_t>(i)] = in.next();
    ((id >> 4) == 0 ? walk.dc_tables : walk.ac_tables)[id & 15] = table;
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
// and paint over the first). A progressive one's scans may cover its
// picture at most kMaxProgressivePasses times over.
std::optional<JpegScanShape> scan_shape(const Walk& walk, int components, const std::array<int, 4>& ids,
                                        const std::array<std::uint8_t, 4>& tables, int first, int last,
                                        int approximation);

long long frame_blocks(const Walk& walk);

std::string check_scan(Bytes& in, Walk& walk, std::optional<JpegScanShape>& shape) {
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
  int last = in.next();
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
  if (!walk.damage) return "";
  shape = scan_shape(walk, components, ids, tables, first, last, approximation);
  if (walk.progressive) {
    if (!shape) return "";  // the decoder refuses the scan
    long long blocks_each = 0;
    for (const JpegScanShape::Component& c : shape->components) blocks_each += c.blocks;
    walk.scan_blocks += shape->mcus * blocks_each;
    if (walk.scan_blocks > kMaxProgressivePasses * frame_blocks(walk))
      return "its scans cover the picture more than " + std::to_string(kMaxProgressivePasses) +
             " times over, more than any photo's";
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

// How the scan is coded, for check_scan_data: nothing where the decoder
// refuses the frame or the scan anyway (sampling factors outside 1..4, a
// component the frame lacks, a progressive band it does not take).
std::optional<JpegScanShape> scan_shape(const Walk& walk, int components, const std::array<int, 4>& ids,
                                        const std::array<std::uint8_t, 4>& tables, int first, int last,
                                        int approximation) {
  const int frame_components = walk.components;
  if (frame_components < 1 || frame_components > 4 || walk.width < 1 || walk.height < 1) return std::nullopt;
  int widest = 1, tallest = 1;
  for (int i = 0; i < frame_components; ++i) {
    const int h = walk.horizontal[static_cast<std::size_t>(i)], v = walk.vertical[static_cast<std::size_t>(i)];
    if (h < 1 || h > 4 || v < 1 || v > 4) return std::nullopt;
    widest = std::max(widest, h), tallest = std::max(tallest, v);
  }
  using Coding = JpegScanShape::Coding;
  JpegScanShape shape;
  const int high = approximation >> 4, low = approximation & 15;
  if (walk.progressive) {
    if (first > last || last > 63 || high > 13 || low > 13) return std::nullopt;
    if (first == 0 && last != 0) return std::nullopt;
    if (first != 0 && components != 1) return std::nullopt;
    shape.coding = first == 0 ? (high == 0 ? Coding::kDcFirst : Coding::kDcRefine)
                              : (high == 0 ? Coding::kAcFirst : Coding::kAcRefine);
    shape.first = first, shape.last = last;
  }
  shape.restart_interval = walk.restart_interval;
  const auto ceil_div = [](long long a, long long b) { return (a + b - 1) / b; };
  for (int i = 0; i < components; ++i) {
    const auto* frame_ids = walk.component_ids.data();
    const auto at = static_cast<std::size_t>(
        std::find(frame_ids, frame_ids + frame_components, ids[static_cast<std::size_t>(i)]) - frame_ids);
    if (at == static_cast<std::size_t>(frame_components)) return std::nullopt;
    const std::uint8_t t = tables[static_cast<std::size_t>(i)];
    JpegScanShape::Component c;
    c.dc = &walk.dc_tables[t >> 4];
    c.ac = &walk.ac_tables[t & 15];
    if (components == 1) {
      // Alone in its scan, a component's MCU is one of its blocks.
      const long long w = ceil_div(static_cast<long long>(walk.width) * walk.horizontal[at], widest);
      const long long h = ceil_div(static_cast<long long>(walk.height) * walk.vertical[at], tallest);
      shape.mcus = ceil_div(w, 8) * ceil_div(h, 8);
    } else {
      c.blocks = walk.horizontal[at] * walk.vertical[at];
      shape.mcus = ceil_div(walk.width, 8 * widest) * ceil_div(walk.height, 8 * tallest);
    }
    shape.components.push_back(c);
  }
  return shape;
}

// The blocks of all the frame's components, whole MCUs of them (scan_shape
// has checked the frame).
long long frame_blocks(const Walk& walk) {
  int widest = 1, tallest = 1, per_mcu = 0;
  for (int i = 0; i < walk.components; ++i) {
    const auto at = static_cast<std::size_t>(i);
    widest = std::max(widest, walk.horizontal[at]), tallest = std::max(tallest, walk.vertical[at]);
    per_mcu += walk.horizontal[at] * walk.vertical[at];
  }
  const long long across = (walk.width + 8LL * widest - 1) / (8LL * widest);
  const long long down = (walk.height + 8LL * tallest - 1) / (8LL * tallest);
  return across * down * per_mcu;
}

// Past a scan's entropy-coded data: up to the next 0xFF that is neither a
// stuffed zero nor a restart marker. With a restart interval the markers
// count 0 to 7 and round again; one out of turn means data lost or
// shuffled, which the decoder would take silently, decoding the intervals
// into the wrong places.
std::string skip_scan_data(Bytes& in, const Walk& walk) {
  int next_restart = 0;
  while (!in.at_end()) {
    in.to_next_ff();
    if (in.at_end() || in.next() != 0xFF) continue;
    std::uint8_t m = in.peek();
    if (m == 0x00 || is_restart(m)) {
      in.next();
      if (m != 0x00 && walk.restart_interval > 0 && walk.damage) {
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

namespace {

// How far a walk looks: the tables alone, the scans' headers and restart
// markers too, or every scan's data as well.
enum class Depth { kTables, kScanHeaders, kScanData };

std::string walk_jpeg(std::span<const std::uint8_t> bytes, Depth depth) {
  // The decoder takes 0xFF, any fill 0xFFs, then the start-of-image marker.
  Bytes in(bytes);
  if (in.next() != 0xFF) return "";
  std::uint8_t m = in.next();
  while (m == 0xFF) m = in.next();
  if (m != kStartOfImage) return "";
  Walk walk;
  walk.damage = depth != Depth::kTables;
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
      std::optional<JpegScanShape> shape;
      if (std::string hazard = check_scan(in, walk, shape); !hazard.empty()) return hazard;
      if (shape && depth == Depth::kScanData) {
        std::size_t at = in.position();
        if (std::string hazard = check_scan_data(bytes, at, *shape); !hazard.empty()) return hazard;
        in.seek(at);
      } else if (std::string hazard = skip_scan_data(in, walk); !hazard.empty()) {
        return hazard;
      }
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

}  // namespace

std::string jpeg_hazard(std::span<const std::uint8_t> bytes) { return walk_jpeg(bytes, Depth::kTables); }

std::string jpeg_scan_header_damage(std::span<const std::uint8_t> bytes) {
  return walk_jpeg(bytes, Depth::kScanHeaders);
}

std::string jpeg_damage(std::span<const std::uint8_t> bytes) { return walk_jpeg(bytes, Depth::kScanData); }

}  // namespace picture
