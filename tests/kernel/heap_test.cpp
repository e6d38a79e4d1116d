// Heaps over caller memory: sizes, splitting, coalescing, statistics and
// the checks on construction and free.
#include <cstdint>
#include <cstring>

#include <kernel/dpl/HeapP.h>

#include "sim/testing.h"

namespace {

// Aligned to 64 so that offsets from gMem are offsets from an aligned start, and construction at
// gMem loses nothing to alignment.
alignas(64) uint8_t gMem[8192];

// Fills the result with 0xA5 before the call, so a field the heap leaves unwritten shows that
// pattern rather than leftover stack contents.
HeapP_MemStats stats(HeapP_Object *heap)
{
    HeapP_MemStats s;
    std::memset(&s, 0xA5, sizeof s);
    HeapP_getHeapStats(heap, &s);
    return s;
}

// Byte offset of p from the start of gMem, used to check where blocks land.
uintptr_t offsetOf(const void *p) { return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(gMem); }

}  // namespace

SIM_TEST(HeapP, ConstructionLeavesOneFreeBlockBeforeTheEndMarker)
{
    HeapP_Object heap;
    // 4096 bytes give 4032 free because the last 64 hold the end marker.
    HeapP_construct(&heap, gMem, 4096u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 4032u);
    EXPECT_EQ(HeapP_getMinimumEverFreeHeapSize(&heap), 4032u);
    const HeapP_MemStats s = stats(&heap);
    EXPECT_EQ(s.numberOfFreeBlocks, 1u);
    EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 4032u);
    EXPECT_EQ(s.sizeOfSmallestFreeBlockInBytes, 4032u);
    EXPECT_EQ(s.numberOfSuccessfulAllocations, 0u);
    EXPECT_EQ(s.numberOfSuccessfulFrees, 0u);
    HeapP_destruct(&heap);

    HeapP_construct(&heap, gMem, 2048u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 1984u);
    // An unaligned start is raised to the next 64 bytes and the size reduced.
    HeapP_construct(&heap, gMem + 1, 4096u);
    // From gMem + 1 the start moves up 63 bytes to the next 64-byte boundary, leaving 4033, which
    // holds 4032 in whole 64-byte units; less the 64-byte end marker that is 3968.
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 3968u);
    void *p = HeapP_alloc(&heap, 1u);
    // The first block now starts at offset 64 and its 64-byte header precedes the returned
    // pointer, which puts the pointer at 128.
    EXPECT_EQ(offsetOf(p), 128u);
}

SIM_TEST(HeapP, AllocationsTakeAlignedBlocksWithTheirHeader)
{
    HeapP_Object heap;
    HeapP_construct(&heap, gMem, 4096u);
    void *p = HeapP_alloc(&heap, 1u);
    // A 1-byte request is rounded up to 64 and given a 64-byte header: the block covers 0 to 128
    // and the pointer follows the header at 64.
    EXPECT_EQ(offsetOf(p), 64u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 4032u - 128u);

    HeapP_construct(&heap, gMem, 2048u);
    void *q = HeapP_alloc(&heap, 1023u);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64u, 0u);
    // 1023 rounds up to 1024, plus the header makes 1088; 1984 - 1088 leaves 896.
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 896u);
    std::memset(q, 0x5A, 1023u);  // the whole request is usable
    void *r = HeapP_alloc(&heap, 900u);  // 1024 wanted, 896 free
    EXPECT_EQ(r, nullptr);
    const HeapP_MemStats s = stats(&heap);
    EXPECT_EQ(s.numberOfSuccessfulAllocations, 1u);
    // The refused request left the low point where the successful one put it.
    EXPECT_EQ(s.minimumEverFreeBytesRemaining, 896u);
}

SIM_TEST(HeapP, BadRequestsFail)
{
    HeapP_Object heap;
    HeapP_construct(&heap, gMem, 4096u);
    // Zero is refused, the huge values would overflow once rounded up and given a header, and 4033
    // needs 4096 + 64 bytes, more than the 4032 free.
    const size_t requests[] = {0u, 0x80000000u, 0xFFFFFFFFu, 4033u, static_cast<size_t>(-1)};
    for (size_t n : requests) {
        EXPECT_EQ(HeapP_alloc(&heap, n), nullptr) << n;
    }
    // None of the refusals took any memory.
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 4032u);
    HeapP_free(&heap, nullptr);  // nothing
    EXPECT_EQ(stats(&heap).numberOfSuccessfulFrees, 0u);
}

SIM_TEST(HeapP, BlockIsSplitOnlyWhenMoreThanTwoHeadersRemain)
{
    HeapP_Object heap;
    HeapP_construct(&heap, gMem, 384u);  // one free block of 320 bytes
    ASSERT_EQ(HeapP_getFreeHeapSize(&heap), 320u);
    void *p = HeapP_alloc(&heap, 100u);  // wants 192: 128 would remain
    ASSERT_NE(p, nullptr);
    // The 128 bytes that would remain are not more than two headers, so the whole 320-byte block
    // is handed out and nothing stays free.
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 0u);
    HeapP_MemStats s = stats(&heap);
    EXPECT_EQ(s.numberOfFreeBlocks, 0u);
    EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 0u);
    // With no free block the smallest size reports all ones.
    EXPECT_EQ(s.sizeOfSmallestFreeBlockInBytes, 0xFFFFFFFFu);
    HeapP_free(&heap, p);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 320u);

    HeapP_construct(&heap, gMem, 448u);  // 384: 192 remain, split
    p = HeapP_alloc(&heap, 100u);
    // 448 bytes leave 384 free; taking 192 leaves 192, more than two headers, so the rest becomes
    // its own free block.
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 192u);
    s = stats(&heap);
    EXPECT_EQ(s.numberOfFreeBlocks, 1u);
    EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 192u);
}

SIM_TEST(HeapP, FreedNeighboursCoalesceInEitherOrder)
{
    for (int order = 0; order < 2; order++) {
        HeapP_Object heap;
        HeapP_construct(&heap, gMem, 4096u);
        // Each 64-byte request takes 128 bytes: a at 0, b at 128, c at 256, and everything from
        // 384 up stays one free block.
        void *a = HeapP_alloc(&heap, 64u);
        void *b = HeapP_alloc(&heap, 64u);
        void *c = HeapP_alloc(&heap, 64u);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(stats(&heap).numberOfFreeBlocks, 1u);
        HeapP_free(&heap, order == 0 ? a : b);
        EXPECT_EQ(stats(&heap).numberOfFreeBlocks, 2u) << order;
        HeapP_free(&heap, order == 0 ? b : a);
        HeapP_MemStats s = stats(&heap);
        EXPECT_EQ(s.numberOfFreeBlocks, 2u) << order;  // a+b, and the rest behind c
        // Freed in either order, a and b merge into one 256-byte block, which the still-allocated
        // c separates from the rest.
        EXPECT_EQ(s.sizeOfSmallestFreeBlockInBytes, 256u) << order;
        // Freeing c joins the free blocks on both sides of it back into the full 4032.
        HeapP_free(&heap, c);
        s = stats(&heap);
        EXPECT_EQ(s.numberOfFreeBlocks, 1u) << order;
        EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 4032u) << order;
        EXPECT_EQ(s.numberOfSuccessfulFrees, 3u);
        // The low point came after the three allocations: 4032 - 384.
        EXPECT_EQ(s.minimumEverFreeBytesRemaining, 4032u - 3u * 128u);
    }
}

SIM_TEST(HeapP, FirstFitInAddressOrder)
{
    HeapP_Object heap;
    HeapP_construct(&heap, gMem, 4096u);
    void *a = HeapP_alloc(&heap, 256u);  // 320
    void *b = HeapP_alloc(&heap, 64u);
    void *c = HeapP_alloc(&heap, 64u);
    void *d = HeapP_alloc(&heap, 64u);
    ASSERT_NE(d, nullptr);
    HeapP_free(&heap, c);  // a 128-byte hole after b
    HeapP_free(&heap, a);  // a 320-byte hole at the start
    // 64 bytes fit both holes: the first by address is taken (and split).
    void *e = HeapP_alloc(&heap, 64u);
    EXPECT_EQ(e, a);
    // The rest of the first hole (192) is too small for 192 + 64: the next fit lies after d.
    void *f = HeapP_alloc(&heap, 192u);
    // 192 bytes need 256; the 192 left at the start and c's 128-byte hole are both too small, so
    // the block comes from the free space after d.
    EXPECT_GT(offsetOf(f), offsetOf(d));
    (void)b;
}

TEST(HeapPDeathTest, FreeOfABlockThatIsNotAllocatedStops)
{
    // The second free of p finds the allocated bit of its header already clear and stops the core;
    // the expected message is the failed expression, with its parentheses escaped for the regular
    // expression.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    HeapP_Object heap;
                    HeapP_construct(&heap, gMem, 4096u);
                    void *p = HeapP_alloc(&heap, 10u);
                    HeapP_free(&heap, p);
                    HeapP_free(&heap, p);
                }),
                ::testing::ExitedWithCode(65),
                "assertion stop: \\( pxLink->xBlockSize & heap->xBlockAllocatedBit \\) != 0");
}

TEST(HeapPDeathTest, MemoryTooSmallForOneBlockAndTheEndMarkerStops)
{
    // 192 aligned bytes are the least: one 128-byte block and the end marker.
    struct Case {
        size_t offset;
        size_t size;
    };
    // Each case keeps less than 192 bytes once the start is raised to 64: offset 1 with size 200
    // loses 63 bytes and keeps 137.
    const Case cases[] = {{0u, 100u}, {0u, 191u}, {1u, 200u}, {63u, 30u}, {0u, 0u}};
    for (const Case &c : cases) {
        // The lambda captures nothing, so each case reaches it through this static.
        static Case current;
        current = c;
        EXPECT_EXIT(sim::testing::run_on_core([] {
                        HeapP_Object heap;
                        HeapP_construct(&heap, gMem + current.offset, current.size);
                    }),
                    ::testing::ExitedWithCode(65), "assertion stop: total >= \\(alignSlack \\+ heapMINIMUM_HEAP_SIZE\\)")
            << "offset " << c.offset << " size " << c.size;
    }
}

SIM_TEST(HeapP, SmallestUsableMemoryHoldsOneMinimalBlock)
{
    HeapP_Object heap;
    // From gMem + 1, 63 bytes go to alignment, leaving exactly 192: one 128-byte block and the
    // 64-byte end marker.
    HeapP_construct(&heap, gMem + 1, 255u);  // 192 once aligned
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 128u);
    // 64 bytes need exactly 128, the whole block; it starts at offset 64, so the pointer sits at
    // 128.
    void *p = HeapP_alloc(&heap, 64u);
    EXPECT_EQ(offsetOf(p), 128u);
    // No free block remains for even the smallest request.
    EXPECT_EQ(HeapP_alloc(&heap, 1u), nullptr);
}
