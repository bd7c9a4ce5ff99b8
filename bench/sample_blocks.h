#pragma once
// A benchmark's own machine with a run on it and a program's State, and the
// sample pictures in its blocks as the programs hold them once loaded:
// sample.pcx's pixels in a 64000-byte Picture and sample.tga's in a
// 65536-byte Texture.

#include <algorithm>
#include <memory>

#include "machine/machine.h"
#include "support/memblock.h"
#include "support/run.h"
#include "tools/samples/samples_lib.h"

namespace bench {

// No State of a program's: only the run.
struct NoState {
  support::Run& run;
};

// A fresh machine, a run on it for the support calls the frame code makes,
// and State (none: NoState) made on that run for the program's operations.
template <typename State = NoState>
struct Fixture {
  pc::Machine machine;
  support::Run run{machine};
  std::unique_ptr<State> state{new State{run}};
  State& s = *state;
};

inline support::BlockAddress block_with(support::Run& run, const indexed_images::Image& image,
                                        std::uint32_t size) {
  support::BlockAddress block = support::alloc_block(run, size);
  std::copy(image.pixels.begin(), image.pixels.end(), support::block_bytes(run, block, size));
  return block;
}

// On a fresh Fixture's machine, before any other block is taken.
inline support::BlockAddress sample_picture(support::Run& run) {
  return block_with(run, samples::sample_pcx_image(), 64000);
}

inline support::BlockAddress sample_texture(support::Run& run) {
  return block_with(run, samples::sample_tga_image(), 65536);
}

}  // namespace bench
