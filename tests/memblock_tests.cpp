/*
 * Runs the block allocator against an emulated machine's DOS memory and checks sizes, reuse of
 * gaps, freeing and refusal. The tests allocate and free through run(), then look behind it at
 * m().dos_memory(), which gives the allocator's call count and live blocks and takes a smaller
 * arena. Segments count 16-byte paragraphs, so the difference of two segments is a size in
 * paragraphs.
 */
#include <gtest/gtest.h>

#include "support/memblock.h"
#include "test_support.h"

using namespace support;

class MemblockTest : public testing_support::MachineTest {};

TEST_F(MemblockTest, SizesRoundUpToWholeParagraphs) {
  struct Case {
    std::uint32_t bytes;
    std::uint32_t paragraphs;
  };
  for (Case c : {Case{16, 1}, Case{17, 2}, Case{1, 1}, Case{64000, 4000}, Case{64016, 4001},
                 Case{153600, 9600}}) {
    power_on();
    // The second block must land right behind the first for the subtraction below to give the
    // first one's size: 17 bytes take 2 paragraphs, 64016 take 4001.
    BlockAddress first = alloc_block(run(), c.bytes);
    BlockAddress next = alloc_block(run(), 16);
    ASSERT_FALSE(first.is_nil()) << c.bytes;
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(next.segment - first.segment, c.paragraphs) << c.bytes << " bytes";
  }
}

TEST_F(MemblockTest, FirstFitReusesTheLowestGap) {
  BlockAddress a = alloc_block(run(), 1600);
  BlockAddress b = alloc_block(run(), 1600);
  BlockAddress c = alloc_block(run(), 1600);
  ASSERT_TRUE(free_block(run(), b));
  // 1600 bytes are 100 paragraphs, so b's gap starts at a + 100.
  EXPECT_EQ(alloc_block(run(), 800).segment, a.segment + 100);   // fits b's gap
  // 3200 bytes need 200 paragraphs, but the gap has 50 left, so the block must go above c.
  EXPECT_GT(alloc_block(run(), 3200).segment, c.segment);          // does not
}

TEST_F(MemblockTest, FreeingTwiceFailsWithoutAnAllocatorCall) {
  BlockAddress block = alloc_block(run(), 100);
  ASSERT_TRUE(free_block(run(), block));
  EXPECT_TRUE(block.is_nil());
  // Counted after the first free, so an unchanged count shows that the nil address was refused
  // before the allocator was asked.
  auto calls = m().dos_memory().calls();
  EXPECT_FALSE(free_block(run(), block));
  EXPECT_EQ(m().dos_memory().calls(), calls);
}

TEST_F(MemblockTest, FreeOfSomethingThatIsNoBlockFailsAndKeepsTheAddress) {
  BlockAddress block = alloc_block(run(), 100);
  BlockAddress inside{static_cast<std::uint16_t>(block.segment + 1), 0};
  EXPECT_FALSE(free_block(run(), inside));
  EXPECT_EQ(inside.segment, block.segment + 1);
}

TEST_F(MemblockTest, FreeSegmentClearsItsVariableWhateverFollows) {
  Segment zero = 0;
  auto calls = m().dos_memory().calls();
  EXPECT_FALSE(free_segment(run(), zero));
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(m().dos_memory().calls(), calls);

  // Nothing has been allocated yet, so no block starts here. Unlike free_block, which keeps a
  // refused address, the call zeroes the variable even as it fails.
  Segment not_a_block = 0x5000;
  EXPECT_FALSE(free_segment(run(), not_a_block));
  EXPECT_EQ(not_a_block, 0);

  Segment live = alloc_segment(run(), 64016);
  EXPECT_TRUE(free_segment(run(), live));
  EXPECT_EQ(live, 0);
}

TEST_F(MemblockTest, LargestFreeIsExactlyWhatTheNextAllocationCanHave) {
  m().dos_memory().set_arena(0x1000, 0x1000 + 4000 + 7);  // 64000 + 112 bytes
  // 4007 paragraphs of 16 bytes are 64112 bytes.
  EXPECT_EQ(largest_free(run()), 64112u);
  EXPECT_FALSE(alloc_block(run(), largest_free(run())).is_nil());
  EXPECT_EQ(largest_free(run()), 0u);
}

TEST_F(MemblockTest, AllocationTheMemoryCannotGiveIsNilOrZero) {
  // One paragraph short of the 4000 that 64000 bytes need.
  m().dos_memory().set_arena(0x1000, 0x1000 + 3999);
  EXPECT_TRUE(alloc_block(run(), 64000).is_nil());
  EXPECT_EQ(alloc_segment(run(), 64000), 0);
  EXPECT_EQ(m().dos_memory().live_blocks(), 0u);
}

TEST_F(MemblockTest, RequestBeyondSixteenBitParagraphCountsFails) {
  // 65536 paragraphs cannot be asked for; it must not become a 0-paragraph request.
  EXPECT_TRUE(alloc_block(run(), 65536u * 16).is_nil());
  // Rounding up by adding 15 in 32 bits would wrap to 14, which is 0 paragraphs.
  EXPECT_TRUE(alloc_block(run(), 0xFFFFFFFFu).is_nil());
  EXPECT_FALSE(alloc_block(run(), 153600).is_nil());
}

TEST_F(MemblockTest, UpperMemoryLinkQueryFailsSoTheSwitchChangesNothing) {
  EXPECT_TRUE(use_upper_memory(run()));
  EXPECT_EQ(link_upper_memory(run(), 1), 0);
  use_upper_memory(run()) = false;
  BlockAddress block = alloc_block(run(), 64000);
  EXPECT_FALSE(block.is_nil());
  EXPECT_TRUE(free_block(run(), block));
}

TEST_F(MemblockTest, BlocksLieInsideTheAddressSpaceBelowVideoMemory) {
  std::vector<Segment> got;
  for (Segment s; (s = alloc_segment(run(), 64016)) != 0;) got.push_back(s);
  ASSERT_FALSE(got.empty());
  // First fit fills upwards, so the last block is the highest; shifting its segment left by 4
  // gives its linear address.
  EXPECT_LE((std::uint32_t{got.back()} << 4) + 64016, 0xA0000u);
  EXPECT_THROW(m().segment_pointer(0xFFFF, 64016), std::out_of_range);
}
