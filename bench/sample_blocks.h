#pragma once
// A benchmark's own machine with a run on it and a program's State, and the
// sample pictures in its blocks as the programs hold them once loaded:
// sample.pcx's pixels in a 64000-byte Picture and sample.tga's in a
// 65536-byte Texture.

#include <algorithm>
#include <memory>

#include "machine/machine.h"
#include "support/memblock.h"
#include "support/run_context.h"
#include "tools/samples/samples_lib.h"

namespace bench {

// A fresh machine, a run on it for the support modules the frame code
// calls, and State (none: an empty one) for the program's operations.
template <typename State = int>
struct Fixture {
  pc::Machine machine;
  support::RunScope run{machine};
  std::unique_ptr<State> state = std::make_unique<State>();
  State& s = *state;
};

inline support::BlockAddress block_with(const indexed_images::Image& image, std::uint32_t size) {
  support::BlockAddress block = support::alloc_block(size);
  std::copy(image.pixels.begin(), image.pixels.end(), support::block_bytes(block, size));
  return block;
}

// On a fresh Fixture's machine, before any other block is taken.
inline support::BlockAddress sample_picture() { return block_with(samples::sample_pcx_image(), 64000); }

inline support::BlockAddress sample_texture() { return block_with(samples::sample_tga_image(), 65536); }

}  // namespace bench
