// Cases of the heap through its front (HeapP), shared by the programs that
// run them: as pure computation in both builds (heapcore_test.cpp) and on the
// simulated core through each porting-layer library (heap_test.cpp, also
// built for the RTOS backend). Each case takes 8 KiB of 64-byte aligned
// memory and checks with the GoogleTest subset of docs/testing.md.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <kernel/dpl/HeapP.h>

namespace heapcases {

constexpr size_t kMemorySize = 8192u;

inline HeapP_MemStats stats(HeapP_Object *heap)
{
    HeapP_MemStats s;
    std::memset(&s, 0xA5, sizeof s);
    HeapP_getHeapStats(heap, &s);
    return s;
}

inline uintptr_t offsetOf(const uint8_t *mem, const void *p)
{
    return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(mem);
}

inline void constructionLeavesOneFreeBlockBeforeTheEndMarker(uint8_t *mem)
{
    HeapP_Object heap;
    HeapP_construct(&heap, mem, 4096u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 4032u);
    EXPECT_EQ(HeapP_getMinimumEverFreeHeapSize(&heap), 4032u);
    const HeapP_MemStats s = stats(&heap);
    EXPECT_EQ(s.numberOfFreeBlocks, 1u);
    EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 4032u);
    EXPECT_EQ(s.sizeOfSmallestFreeBlockInBytes, 4032u);
    EXPECT_EQ(s.availableHeapSpaceInBytes, 4032u);
    EXPECT_EQ(s.numberOfSuccessfulAllocations, 0u);
    EXPECT_EQ(s.numberOfSuccessfulFrees, 0u);
    HeapP_destruct(&heap);

    HeapP_construct(&heap, mem, 2048u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 1984u);
    // An unaligned start is raised to the next 64 bytes and the size reduced.
    HeapP_construct(&heap, mem + 1, 4096u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 3968u);
    void *p = HeapP_alloc(&heap, 1u);
    EXPECT_EQ(offsetOf(mem, p), 128u);
}

inline void allocationsTakeAlignedBlocksWithTheirHeader(uint8_t *mem)
{
    HeapP_Object heap;
    HeapP_construct(&heap, mem, 4096u);
    void *p = HeapP_alloc(&heap, 1u);
    EXPECT_EQ(offsetOf(mem, p), 64u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 4032u - 128u);

    HeapP_construct(&heap, mem, 2048u);
    void *q = HeapP_alloc(&heap, 1023u);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64u, 0u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 896u);
    std::memset(q, 0x5A, 1023u);  // the whole request is usable
    void *r = HeapP_alloc(&heap, 900u);  // 1024 wanted, 896 free
    EXPECT_EQ(r, nullptr);
    const HeapP_MemStats s = stats(&heap);
    EXPECT_EQ(s.numberOfSuccessfulAllocations, 1u);
    EXPECT_EQ(s.minimumEverFreeBytesRemaining, 896u);
}

inline void badRequestsFail(uint8_t *mem)
{
    HeapP_Object heap;
    HeapP_construct(&heap, mem, 4096u);
    const size_t requests[] = {0u, 0x80000000u, 0xFFFFFFFFu, 4033u, static_cast<size_t>(-1)};
    for (size_t n : requests) {
        EXPECT_EQ(HeapP_alloc(&heap, n), nullptr) << n;
    }
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 4032u);
    HeapP_free(&heap, nullptr);  // nothing
    EXPECT_EQ(stats(&heap).numberOfSuccessfulFrees, 0u);
}

inline void blockIsSplitOnlyWhenMoreThanTwoHeadersRemain(uint8_t *mem)
{
    HeapP_Object heap;
    HeapP_construct(&heap, mem, 384u);  // one free block of 320 bytes
    ASSERT_EQ(HeapP_getFreeHeapSize(&heap), 320u);
    void *p = HeapP_alloc(&heap, 100u);  // wants 192: 128 would remain
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 0u);
    HeapP_MemStats s = stats(&heap);
    EXPECT_EQ(s.numberOfFreeBlocks, 0u);
    EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 0u);
    EXPECT_EQ(s.sizeOfSmallestFreeBlockInBytes, 0xFFFFFFFFu);
    HeapP_free(&heap, p);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 320u);

    HeapP_construct(&heap, mem, 448u);  // 384: 192 remain, split
    p = HeapP_alloc(&heap, 100u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 192u);
    s = stats(&heap);
    EXPECT_EQ(s.numberOfFreeBlocks, 1u);
    EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 192u);
}

inline void freedNeighboursCoalesceInEitherOrder(uint8_t *mem)
{
    for (int order = 0; order < 2; order++) {
        HeapP_Object heap;
        HeapP_construct(&heap, mem, 4096u);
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
        EXPECT_EQ(s.sizeOfSmallestFreeBlockInBytes, 256u) << order;
        HeapP_free(&heap, c);
        s = stats(&heap);
        EXPECT_EQ(s.numberOfFreeBlocks, 1u) << order;
        EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 4032u) << order;
        EXPECT_EQ(s.numberOfSuccessfulFrees, 3u);
        EXPECT_EQ(s.minimumEverFreeBytesRemaining, 4032u - 3u * 128u);
    }
}

inline void firstFitInAddressOrder(uint8_t *mem)
{
    HeapP_Object heap;
    HeapP_construct(&heap, mem, 4096u);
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
    EXPECT_GT(offsetOf(mem, f), offsetOf(mem, d));
    (void)b;
}

inline void smallestUsableMemoryHoldsOneMinimalBlock(uint8_t *mem)
{
    HeapP_Object heap;
    HeapP_construct(&heap, mem + 1, 255u);  // 192 once aligned
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 128u);
    void *p = HeapP_alloc(&heap, 64u);
    EXPECT_EQ(offsetOf(mem, p), 128u);
    EXPECT_EQ(HeapP_alloc(&heap, 1u), nullptr);
}

}  // namespace heapcases
