#pragma once
// How a JPEG is laid out, from its headers up to its first scan, and what
// that makes libjpeg-turbo hold while it decodes the file: a sequential
// JPEG whose first scan interleaves every component is decoded a row of
// blocks at a time, while a progressive one, or one whose components come
// in scans of their own, has every block's coefficients kept until its last
// scan, whatever size the output is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace picture {

struct JpegLayout {
  bool progressive = false;
  // Whether the first scan holds every component (a sequential JPEG in one
  // scan; a progressive one is never decoded a scan at a time).
  bool first_scan_has_all = false;
  int width = 0;
  int height = 0;
  struct Sampling {
    int horizontal = 1;
    int vertical = 1;
  };
  int components = 0;
  std::array<Sampling, 4> sampling{};
};

// The layout of a Huffman-coded sequential or progressive JPEG of 8-bit
// samples and one to four components, each sampled 1 to 4 times each way;
// nothing for any other file (or one whose headers end before a scan).
std::optional<JpegLayout> jpeg_layout(std::span<const std::uint8_t> bytes);

// The bytes of coefficients libjpeg-turbo holds for the whole picture while
// it decodes a JPEG so laid out (64 of 2 bytes a block, each component's
// blocks rounded up to whole sampling units): 0 where it decodes a row of
// blocks at a time.
std::size_t whole_coefficient_bytes(const JpegLayout& layout);

}  // namespace picture
