#include "tools/picture/jpeg_scan_data.h"

namespace picture {

namespace {

constexpr const char* kEndsEarly = "corrupt JPEG: a scan's data ends before its last block";
constexpr const char* kRestartsOutOfTurn = "corrupt JPEG: restart markers out of order";

bool is_restart(std::uint8_t m) { return m >= 0xD0 && m <= 0xD7; }

// What decoding a code or a block came to.
enum class Step { kDone, kRanOut, kRefused };

// The scan's bits, as the decoder reads them: a 0xFF followed by 0x00 is a
// 0xFF of data (fill 0xFFs before the 0x00 too, as the decoder takes them);
// any other marker ends the data.
class ScanBits {
 public:
  ScanBits(std::span<const std::uint8_t> bytes, std::size_t at) : bytes_(bytes), pos_(at) {}

  // Where reading stopped: the marker that ended the data, or past what
  // was taken into the buffer.
  std::size_t position() const { return pos_; }
  // The data stopped at a marker (not at the end of the file).
  bool at_marker() const { return ended_ && pos_ < bytes_.size(); }

  // Takes bytes until at least 25 bits are held or the data has ended.
  void fill() {
    while (count_ <= 24 && !ended_) {
      if (pos_ >= bytes_.size()) {
        ended_ = true;
        break;
      }
      const std::uint8_t b = bytes_[pos_];
      if (b == 0xFF) {
        std::size_t after = pos_ + 1;
        while (after < bytes_.size() && bytes_[after] == 0xFF) ++after;
        if (after >= bytes_.size() || bytes_[after] != 0x00) {
          ended_ = true;  // a marker: pos_ stays on its first 0xFF
          break;
        }
        pos_ = after + 1;
      } else {
        ++pos_;
      }
      bits_ = bits_ << 8 | b;
      count_ += 8;
    }
  }
  int held() const { return count_; }
  // The next n bits (n <= 16), zeros past those held.
  std::uint32_t peek(int n) const {
    const std::uint64_t top = count_ >= n ? bits_ >> (count_ - n) : bits_ << (n - count_);
    return static_cast<std::uint32_t>(top & ((std::uint64_t{1} << n) - 1));
  }
  void consume(int n) {
    count_ -= n;
    bits_ &= (std::uint64_t{1} << count_) - 1;
  }
  // n more bits (n <= 16), their value in *value.
  bool receive(int n, std::uint32_t* value = nullptr) {
    fill();
    if (n > count_) return false;
    if (value) *value = peek(n);
    consume(n);
    return true;
  }
  // Past everything up to the next marker: the bits of a restart
  // interval's end, and any bytes before the marker.
  void to_marker() {
    bits_ = 0;
    count_ = 0;
    while (!ended_) {
      fill();
      bits_ = 0;
      count_ = 0;
    }
  }
  // The marker the data stopped at (its number after any fill 0xFFs);
  // reading goes on after it.
  std::uint8_t take_marker() {
    std::size_t at = pos_ + 1;
    while (at < bytes_.size() && bytes_[at] == 0xFF) ++at;
    const std::uint8_t marker = at < bytes_.size() ? bytes_[at] : 0;
    pos_ = at + 1;
    ended_ = false;
    return marker;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_;
  std::uint64_t bits_ = 0;
  int count_ = 0;
  bool ended_ = false;
};

// Decodes one table's codes: codes of each length are consecutive numbers
// (canonical codes), looked up 9 bits at a time where they are that short.
class HuffmanDecoder {
 public:
  explicit HuffmanDecoder(const JpegHuffmanTable* table) {
    if (!table) return;
    symbols_ = table->symbols.data();
    int code = 0, index = 0;
    for (int length = 1; length <= 16; ++length) {
      const int count = table->counts[static_cast<std::size_t>(length - 1)];
      first_code_[static_cast<std::size_t>(length)] = code;
      first_index_[static_cast<std::size_t>(length)] = index;
      count_[static_cast<std::size_t>(length)] = count;
      for (int i = 0; i < count && length <= kFastBits && index + i < 256; ++i) {
        const int shift = kFastBits - length;
        for (int fill = 0; fill < (1 << shift); ++fill) {
          const std::size_t at = static_cast<std::size_t>(((code + i) << shift) | fill);
          if (at < fast_.size()) fast_[at] = {static_cast<std::uint8_t>(length), symbols_[index + i]};
        }
      }
      code = (code + count) << 1;
      index += count;
    }
  }

  Step decode(ScanBits& bits, int* symbol) const {
    if (!symbols_) return Step::kRefused;
    bits.fill();
    const Fast f = fast_[bits.peek(kFastBits)];
    if (f.length) {
      if (f.length > bits.held()) return Step::kRanOut;
      bits.consume(f.length);
      *symbol = f.symbol;
      return Step::kDone;
    }
    for (int length = kFastBits + 1; length <= 16; ++length) {
      if (length > bits.held()) return Step::kRanOut;
      const int code = static_cast<int>(bits.peek(length)) - first_code_[static_cast<std::size_t>(length)];
      if (code >= 0 && code < count_[static_cast<std::size_t>(length)]) {
        const int index = first_index_[static_cast<std::size_t>(length)] + code;
        if (index >= 256) return Step::kRefused;
        bits.consume(length);
        *symbol = symbols_[index];
        return Step::kDone;
      }
    }
    return Step::kRefused;  // no such code: the decoder refuses it too
  }

 private:
  static constexpr int kFastBits = 9;
  struct Fast {
    std::uint8_t length = 0;  // 0: longer than kFastBits, or no code
    std::uint8_t symbol = 0;
  };
  const std::uint8_t* symbols_ = nullptr;
  std::array<int, 17> first_code_{}, first_index_{}, count_{};
  std::array<Fast, 1 << kFastBits> fast_{};
};

struct ComponentDecoders {
  int blocks;
  HuffmanDecoder dc, ac;
};

using Coding = JpegScanShape::Coding;

// One block's codes, as the decoder reads them for the scan's coding.
Step block(ScanBits& bits, const JpegScanShape& shape, const ComponentDecoders& c, long long& end_of_band_run) {
  int symbol = 0;
  auto bits_of = [&](int n, std::uint32_t* value = nullptr) { return bits.receive(n, value) ? Step::kDone : Step::kRanOut; };
  switch (shape.coding) {
    case Coding::kDcRefine:
      return bits_of(1);
    case Coding::kSequential:
    case Coding::kDcFirst: {
      if (Step s = c.dc.decode(bits, &symbol); s != Step::kDone) return s;
      if (symbol > 15) return Step::kRefused;
      if (Step s = bits_of(symbol); s != Step::kDone) return s;
      if (shape.coding == Coding::kDcFirst) return Step::kDone;
      for (int k = 1; k < 64;) {
        if (Step s = c.ac.decode(bits, &symbol); s != Step::kDone) return s;
        const int run = symbol >> 4, size = symbol & 15;
        if (size == 0) {
          if (run != 15) break;  // end of block
          k += 16;
        } else {
          if (Step s = bits_of(size); s != Step::kDone) return s;
          k += run + 1;
        }
      }
      return Step::kDone;
    }
    case Coding::kAcFirst: {
      if (end_of_band_run > 0) {
        --end_of_band_run;
        return Step::kDone;
      }
      for (int k = shape.first; k <= shape.last;) {
        if (Step s = c.ac.decode(bits, &symbol); s != Step::kDone) return s;
        const int run = symbol >> 4, size = symbol & 15;
        if (size == 0) {
          if (run < 15) {  // this block and run-coded more end here
            std::uint32_t more = 0;
            if (run > 0)
              if (Step s = bits_of(run, &more); s != Step::kDone) return s;
            end_of_band_run = (1LL << run) - 1 + more;
            break;
          }
          k += 16;
        } else {
          if (Step s = bits_of(size); s != Step::kDone) return s;
          k += run + 1;
        }
      }
      return Step::kDone;
    }
    case Coding::kAcRefine:
      break;
  }
  return Step::kRefused;
}

// Past the scan's data and any restart markers in it, which must come in
// turn from next_restart on, onto the marker that ends the scan.
std::string skip_to_end(ScanBits& bits, std::span<const std::uint8_t> bytes, std::size_t& at, int next_restart,
                        bool restarts_counted) {
  for (;;) {
    bits.to_marker();
    if (!bits.at_marker()) break;  // the end of the file
    const std::size_t marker_at = bits.position();
    std::size_t after = marker_at + 1;
    while (after < bytes.size() && bytes[after] == 0xFF) ++after;
    if (after >= bytes.size() || !is_restart(bytes[after])) break;
    if (restarts_counted && bytes[after] - 0xD0 != next_restart) return kRestartsOutOfTurn;
    next_restart = (next_restart + 1) % 8;
    bits.take_marker();
  }
  at = bits.position();
  return "";
}

}  // namespace

std::string check_scan_data(std::span<const std::uint8_t> bytes, std::size_t& at, const JpegScanShape& shape) {
  ScanBits bits(bytes, at);
  const bool restarts_counted = shape.restart_interval > 0;
  if (shape.coding == Coding::kAcRefine) return skip_to_end(bits, bytes, at, 0, restarts_counted);
  std::vector<ComponentDecoders> components;
  for (const JpegScanShape::Component& c : shape.components)
    components.push_back({c.blocks, HuffmanDecoder(c.dc), HuffmanDecoder(c.ac)});
  int next_restart = 0;
  long long end_of_band_run = 0;
  for (long long mcu = 0; mcu < shape.mcus; ++mcu) {
    if (restarts_counted && mcu > 0 && mcu % shape.restart_interval == 0) {
      // The interval's end: its restart marker next (after the last byte's
      // padding bits, and any stray bytes, which the decoder skips too).
      bits.to_marker();
      if (!bits.at_marker()) return kEndsEarly;
      const std::uint8_t marker = bits.take_marker();
      if (!is_restart(marker)) return kEndsEarly;
      if (marker - 0xD0 != next_restart) return kRestartsOutOfTurn;
      next_restart = (next_restart + 1) % 8;
      end_of_band_run = 0;
    }
    for (const ComponentDecoders& c : components)
      for (int b = 0; b < c.blocks; ++b) {
        const Step step = block(bits, shape, c, end_of_band_run);
        if (step == Step::kRanOut) return kEndsEarly;
        // A code the decoder refuses: it says so itself.
        if (step == Step::kRefused) return skip_to_end(bits, bytes, at, next_restart, restarts_counted);
      }
  }
  return skip_to_end(bits, bytes, at, next_restart, restarts_counted);
}

}  // namespace picture
