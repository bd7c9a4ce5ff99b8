#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/pixel_rows.h"

namespace {

namespace rows = display::pixel_rows;

constexpr std::uint32_t kUntouched = 0xA5A5A5A5;

// Two rows whose bytes run through every value, differently.
struct Sources {
  std::vector<std::uint32_t> a, b;
  explicit Sources(int count) {
    for (int i = 0; i < count; ++i) {
      a.push_back(0x9E3779B9u * static_cast<std::uint32_t>(i + 1));
      b.push_back(0x85EBCA6Bu * static_cast<std::uint32_t>(i + 7) ^ 0xFF00FF00u);
    }
  }
};

// The one form the scaler used before streaming, written out byte by byte.
std::uint32_t expected_blend(std::uint32_t a, std::uint32_t b, int weight) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    std::uint32_t v = (((a >> shift) & 0xFF) * weight + ((b >> shift) & 0xFF) * (256 - weight)) >> 8;
    out |= v << shift;
  }
  return out;
}

// Rows of every length up to a few cache lines, starting at every 4-byte
// offset from a 16-byte boundary, at the weights a scaler meets and the
// ends of the range: each form stores the same bytes, and only in the row.
TEST(PixelRowsTest, StreamingAndPlainFormsStoreTheSameBytesOnlyInTheRow) {
  constexpr int kMargin = 8;
  for (int count = 0; count <= 70; ++count)
    for (int offset = 0; offset < 4; ++offset)
      for (int weight : {0, 1, 77, 128, 200, 255, 256}) {
        SCOPED_TRACE("count " + std::to_string(count) + " offset " + std::to_string(offset) +
                     " weight " + std::to_string(weight));
        Sources src(count);
        // 16-byte aligned storage (vector of 16-byte blocks), the row at offset.
        struct alignas(16) Block { std::uint32_t p[4]; };
        auto row = [&](std::vector<Block>& storage) {
          storage.assign(static_cast<std::size_t>(count + 2 * kMargin + 4) / 4 + 1, {});
          auto* base = reinterpret_cast<std::uint32_t*>(storage.data());
          std::fill(base, base + storage.size() * 4, kUntouched);
          return base + kMargin + offset;
        };
        std::vector<Block> s1, s2, s3, s4;
        std::uint32_t* copied = row(s1);
        std::uint32_t* streamed = row(s2);
        std::uint32_t* blended = row(s3);
        std::uint32_t* stream_blended = row(s4);
        rows::copy(copied, src.a.data(), count);
        rows::stream_copy(streamed, src.a.data(), count);
        rows::blend(blended, src.a.data(), src.b.data(), count, weight);
        rows::stream_blend(stream_blended, src.a.data(), src.b.data(), count, weight);
        rows::finish_streaming();
        int wrong = 0;
        for (int i = -kMargin - offset; i < count + kMargin; ++i) {
          bool inside = i >= 0 && i < count;
          std::uint32_t want_copy = inside ? src.a[i] : kUntouched;
          std::uint32_t want_blend = inside ? expected_blend(src.a[i], src.b[i], weight) : kUntouched;
          wrong += copied[i] != want_copy;
          wrong += streamed[i] != want_copy;
          wrong += blended[i] != want_blend;
          wrong += stream_blended[i] != want_blend;
        }
        EXPECT_EQ(wrong, 0);
      }
}

}  // namespace
