/*
 * Stores only the live blocks, in a map ordered by segment; free space is whatever lies between
 * them, so erasing a block joins its neighbouring gaps without a merge step.
 */
#include "machine/dos_memory.h"

#include <algorithm>

namespace pc {

void DosMemory::set_arena(std::uint16_t first, std::uint16_t end) {
  first_ = first;
  // An end below first becomes an empty arena, which keeps end_ - start from wrapping.
  end_ = std::max<std::uint32_t>(first, end);
  blocks_.clear();
}

DosMemory::Allocation DosMemory::allocate(std::uint16_t paragraphs) {
  ++calls_;
  // First fit: walk the gaps between live blocks from the bottom up.
  std::uint32_t gap_start = first_;
  auto fits_before = [&](std::uint32_t gap_end) {
    // A request for zero paragraphs never fits, so it fails and reports the largest gap.
    return paragraphs != 0 && gap_end - gap_start >= paragraphs;
  };
  bool found = false;
  for (const auto& [segment, size] : blocks_) {
    if (fits_before(segment)) {
      found = true;
      break;
    }
    gap_start = segment + size;
  }
  if (found || fits_before(end_)) {
    auto segment = static_cast<std::uint16_t>(gap_start);
    blocks_[segment] = paragraphs;
    return {true, segment, 0};
  }
  return {false, 0, largest_free()};
}

bool DosMemory::free(std::uint16_t segment) {
  ++calls_;
  // Only a block's exact starting segment matches; one inside a block frees nothing.
  return blocks_.erase(segment) == 1;
}

std::uint16_t DosMemory::largest_free() const {
  std::uint32_t start = first_;
  std::uint32_t best = 0;
  for (const auto& [segment, size] : blocks_) {
    best = std::max(best, segment - start);
    start = segment + size;
  }
  best = std::max(best, end_ - start);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(best, 0xFFFF));
}

}  // namespace pc
