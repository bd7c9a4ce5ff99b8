#pragma once
// A JPEG's own coefficients written again in other scans, by libjpeg's
// transcoder: the same picture, block for block, coded progressively or a
// scan a component. What a decoder makes of each must be the same.

#include <cstdint>
#include <vector>

namespace testing_support {

enum class JpegScans {
  kProgressive,       // libjpeg's usual progressive script
  kScanPerComponent,  // sequential, each component in a scan of its own
};

// The JPEG rewritten so; empty if libjpeg refused it.
std::vector<std::uint8_t> rescanned_jpeg(const std::vector<std::uint8_t>& jpeg, JpegScans scans);

}  // namespace testing_support
