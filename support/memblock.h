#pragma once
// Large working areas as blocks straight from the DOS allocator. Every block
// starts at offset 0 of its segment; it is handed out either as an address
// (nil when absent) or as the bare segment (0 when absent).

#include <cstdint>

#include "support/run.h"
#include "support/types.h"

namespace support {

struct BlockAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool is_nil() const { return segment == 0 && offset == 0; }
  friend bool operator==(const BlockAddress&, const BlockAddress&) = default;
};

inline constexpr BlockAddress kNil{};

// The block's bytes in the machine's address space (size bytes checked).
std::uint8_t* block_bytes(Run& run, BlockAddress block, std::uint32_t size);
std::uint8_t* segment_bytes(Run& run, Segment segment, std::uint32_t size);

// While true, every call links the upper memory blocks into the DOS chain
// for its duration. Initially true.
bool& use_upper_memory(Run& run);

BlockAddress alloc_block(Run& run, std::uint32_t size);
bool free_block(Run& run, BlockAddress& block);
std::uint32_t largest_free(Run& run);
Segment alloc_segment(Run& run, std::uint32_t size);
bool free_segment(Run& run, Segment& segment);
std::uint8_t link_upper_memory(Run& run, std::uint8_t new_state);

}  // namespace support
