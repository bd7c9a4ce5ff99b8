#pragma once
// Whether a JPEG scan's entropy-coded data holds every block the scan
// declares. stb_image decodes a scan whose data stops early (at a marker, at
// the end of the file, or at a restart interval not followed by its restart
// marker) as if zeros followed: a few bytes declaring a huge picture convert
// as a flat one, with no word of the damage. This decodes the scan's
// Huffman codes, as the decoder will, only to count its blocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace picture {

// A Huffman table as a DHT segment gives it: how many codes of each length
// 1..16, and their symbols in order.
struct JpegHuffmanTable {
  std::array<std::uint8_t, 16> counts{};
  std::array<std::uint8_t, 256> symbols{};
};

// How one scan is coded, from the frame and scan headers.
struct JpegScanShape {
  enum class Coding { kSequential, kDcFirst, kDcRefine, kAcFirst, kAcRefine };
  Coding coding = Coding::kSequential;
  int first = 0, last = 63;        // the spectral band (progressive AC scans)
  long long mcus = 0;              // the scan's minimum coded units
  int restart_interval = 0;        // MCUs between restart markers; 0: none
  struct Component {
    int blocks = 1;                // blocks of it in each MCU
    const JpegHuffmanTable* dc = nullptr;
    const JpegHuffmanTable* ac = nullptr;
  };
  std::vector<Component> components;
};

// Checks the scan's data starting at bytes[at], and moves at onto the
// marker that ends the scan (or the end of the file). "" when the data
// holds every block, or when a code is one the decoder refuses itself;
// else why not. Restart markers must come in turn, 0 to 7 and round again.
// A refinement scan of AC coefficients is checked for its restart markers
// only: its codes depend on what earlier scans decoded.
std::string check_scan_data(std::span<const std::uint8_t> bytes, std::size_t& at, const JpegScanShape& shape);

}  // namespace picture
