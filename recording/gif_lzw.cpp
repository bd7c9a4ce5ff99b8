#include "recording/gif_lzw.h"

#include <array>
#include <cstring>

namespace recording {

namespace {

constexpr int kPixelBits = 8;  // every frame has 256 colours
constexpr int kClearCode = 1 << kPixelBits;
constexpr int kEndCode = kClearCode + 1;
constexpr int kFirstFreeCode = kEndCode + 1;
constexpr int kMostCodes = 4095;  // the table is cleared when the next free code reaches it

// Strings known so far: (prefix code, pixel) -> code, open addressing.
// 16384 slots for at most 3837 strings keep the probes short.
class StringTable {
 public:
  StringTable() { clear(); }
  void clear() { std::memset(slots_.data(), 0xFF, sizeof slots_); }
  // The code of key, or -1.
  int find(std::uint32_t key) const {
    for (std::uint32_t at = hash(key);; at = (at + 1) & kMask) {
      const std::uint32_t slot = slots_[at];
      if (slot == kEmpty) return -1;
      if (slot >> 12 == key) return static_cast<int>(slot & 0xFFF);
    }
  }
  void insert(std::uint32_t key, int code) {
    std::uint32_t at = hash(key);
    while (slots_[at] != kEmpty) at = (at + 1) & kMask;
    slots_[at] = key << 12 | static_cast<std::uint32_t>(code);
  }

 private:
  static constexpr std::uint32_t kSlots = 1 << 14, kMask = kSlots - 1, kEmpty = 0xFFFFFFFF;
  static std::uint32_t hash(std::uint32_t key) { return (key * 2654435761u) >> 18; }
  std::array<std::uint32_t, kSlots> slots_;
};

// Codes packed least significant bit first into sub-blocks of 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void put(int code, int width) {
    bits_ |= static_cast<std::uint64_t>(code) << pending_;
    pending_ += width;
    while (pending_ >= 8) {
      byte(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      pending_ -= 8;
    }
  }
  void flush() {
    if (pending_ > 0) byte(static_cast<std::uint8_t>(bits_));
    pending_ = 0;
    if (block_length_ > 0) out_[block_start_] = static_cast<std::uint8_t>(block_length_);
  }

 private:
  void byte(std::uint8_t value) {
    if (block_length_ == 0 || block_length_ == 255) {
      if (block_length_ == 255) out_[block_start_] = 255;
      block_start_ = out_.size();
      out_.push_back(0);  // the length, filled in when the block is full or ends
      block_length_ = 0;
    }
    out_.push_back(value);
    ++block_length_;
  }

  std::vector<std::uint8_t>& out_;
  std::uint64_t bits_ = 0;
  int pending_ = 0;
  std::size_t block_start_ = 0;
  int block_length_ = 0;
};

}  // namespace

std::vector<std::uint8_t> gif_lzw_blocks(const std::uint8_t* pixels, std::size_t count) {
  std::vector<std::uint8_t> out;
  out.reserve(count + count / 255 + 16);
  CodeWriter writer(out);
  StringTable table;
  int next_code = kFirstFreeCode;
  int width = kPixelBits + 1;
  // After each code, the width grows once the next free code no longer fits.
  auto put = [&](int code) {
    writer.put(code, width);
    if (next_code >= 1 << width) ++width;
  };
  put(kClearCode);
  if (count > 0) {
    int current = pixels[0];
    for (std::size_t i = 1; i < count; ++i) {
      const int pixel = pixels[i];
      const std::uint32_t key = static_cast<std::uint32_t>(current) << 8 | static_cast<std::uint32_t>(pixel);
      if (const int code = table.find(key); code >= 0) {
        current = code;
        continue;
      }
      put(current);
      current = pixel;
      if (next_code >= kMostCodes) {
        put(kClearCode);
        next_code = kFirstFreeCode;
        width = kPixelBits + 1;
        table.clear();
      } else {
        table.insert(key, next_code++);
      }
    }
    put(current);
  }
  put(kEndCode);
  writer.flush();
  return out;
}

}  // namespace recording
