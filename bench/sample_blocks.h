#pragma once
// The sample pictures in blocks of a freshly reset machine, as the programs
// hold them once loaded: sample.pcx's pixels in a 64000-byte Picture and
// sample.tga's in a 65536-byte Texture.

#include <algorithm>

#include "platform/machine.h"
#include "support/memblock.h"
#include "tools/samples/samples_lib.h"

namespace bench {

inline support::BlockAddress block_with(const samples::Image& image, std::uint32_t size) {
  support::BlockAddress block = support::alloc_block(size);
  std::copy(image.pixels.begin(), image.pixels.end(), support::block_bytes(block, size));
  return block;
}

// Resets the machine first: call before taking any other block.
inline support::BlockAddress sample_picture() {
  pc::machine().power_on();
  return block_with(samples::sample_pcx_image(), 64000);
}

inline support::BlockAddress sample_texture() {
  pc::machine().power_on();
  return block_with(samples::sample_tga_image(), 65536);
}

}  // namespace bench
