#include "support/memblock.h"

namespace support {

namespace {
// Runs one DOS call with the upper memory linked in, when the switch is on.
template <typename Call>
auto with_upper_memory(Run& run, Call call) {
  std::uint8_t kept = 0;
  if (use_upper_memory(run)) kept = link_upper_memory(run, 1);
  auto result = call();
  if (use_upper_memory(run)) link_upper_memory(run, kept);
  return result;
}

// Paragraphs for n bytes: n / 16, rounded up (more than 16 bits for n above 1 MiB - 16).
std::uint32_t paragraphs_for(std::uint32_t bytes) {
  return (bytes >> 4) + ((bytes & 0xF) != 0 ? 1 : 0);
}
}  // namespace

bool& use_upper_memory(Run& run) { return run.modules.use_upper_memory; }

std::uint8_t* block_bytes(Run& run, BlockAddress block, std::uint32_t size) {
  return run.machine.linear((std::uint32_t{block.segment} << 4) + block.offset, size);
}

std::uint8_t* segment_bytes(Run& run, Segment segment, std::uint32_t size) {
  return run.machine.segment_pointer(segment, size);
}

std::uint8_t link_upper_memory(Run& run, std::uint8_t new_state) {
  std::uint8_t previous = 0;
  if (!run.machine.dos_get_upper_memory_link(previous)) return 0;
  run.machine.dos_set_upper_memory_link(new_state);
  return previous;
}

BlockAddress alloc_block(Run& run, std::uint32_t size) {
  std::uint32_t paragraphs = paragraphs_for(size);
  // DOS takes the count in a 16-bit register: a larger request cannot be
  // expressed, and it fails here rather than allocate a smaller block.
  if (paragraphs > 0xFFFF) return kNil;
  auto allocation = with_upper_memory(
      run, [&] { return run.machine.dos_allocate(static_cast<std::uint16_t>(paragraphs)); });
  if (!allocation.ok) return kNil;
  return BlockAddress{allocation.segment, 0};
}

bool free_block(Run& run, BlockAddress& block) {
  if (block.segment == 0) return false;
  bool freed = with_upper_memory(run, [&] { return run.machine.dos_free(block.segment); });
  if (freed) block = kNil;
  return freed;
}

std::uint32_t largest_free(Run& run) {
  auto allocation = with_upper_memory(run, [&] { return run.machine.dos_allocate(0xFFFF); });
  if (allocation.ok) {  // cannot happen below 1 MiB, but never leak the block
    run.machine.dos_free(allocation.segment);
    return 0xFFFFu * 16;
  }
  return std::uint32_t{allocation.largest} * 16;
}

Segment alloc_segment(Run& run, std::uint32_t size) { return alloc_block(run, size).segment; }

bool free_segment(Run& run, Segment& segment) {
  BlockAddress block{segment, 0};
  segment = 0;
  return free_block(run, block);
}

}  // namespace support
