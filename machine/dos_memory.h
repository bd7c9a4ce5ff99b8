#pragma once
// The DOS memory allocator over conventional memory: blocks of whole
// 16-byte paragraphs, handed out first fit and identified by the segment
// where they start.

#include <cstdint>
#include <map>

namespace pc {

class DosMemory {
 public:
  // All of segments 1000h..9FFFh free: what a DOS machine with 640 KiB leaves
  // a small program.
  static constexpr std::uint16_t kDefaultFirst = 0x1000;
  static constexpr std::uint16_t kDefaultEnd = 0xA000;

  DosMemory() { set_arena(kDefaultFirst, kDefaultEnd); }

  // Conventional memory that DOS may give out: segments [first, end).
  // Forgets every live block.
  void set_arena(std::uint16_t first, std::uint16_t end);

  struct Allocation {
    bool ok = false;
    std::uint16_t segment = 0;   // on success
    std::uint16_t largest = 0;   // on failure: the largest free block, in paragraphs
  };

  // Function 48h: allocate a block of the given number of paragraphs.
  Allocation allocate(std::uint16_t paragraphs);
  // Function 49h: free the block that starts at the segment.
  bool free(std::uint16_t segment);

  std::uint16_t largest_free() const;
  std::size_t live_blocks() const { return blocks_.size(); }
  // How many times a program called function 48h or 49h.
  std::uint64_t calls() const { return calls_; }

 private:
  std::uint16_t first_ = kDefaultFirst;
  std::uint32_t end_ = kDefaultEnd;
  std::map<std::uint16_t, std::uint32_t> blocks_;  // segment -> paragraphs
  std::uint64_t calls_ = 0;
};

}  // namespace pc
