// The heap algorithm as pure computation, in both builds: block layout,
// splitting, coalescing, alignment, exhaustion and statistics, through the
// bare-metal heap front (which takes no lock).
//
// The program links the heap's own sources (CMakeLists.txt) and, in place
// of the porting layer's assertion, the recorder below: a failed assertion
// is counted and returns, as when a debugger clears the stop. So the tests
// see which check fired and that the heap then changes nothing. The stop
// itself (on the simulated core) is tested in heap_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HeapP.h>

#include "kit_digest.h"

namespace {

struct Stops {
    uint32_t count;
    const char *first;  // expression text of the first failed assertion
    const char *last;
    const char *module;
};
Stops gStops;

}  // namespace

extern "C" void _DebugP_assert(int expression, const char *file, const char *function, int line,
                               const char *expressionString)
{
    (void)function;
    (void)line;
    if (expression == 0) {
        if (gStops.count == 0u) {
            gStops.first = expressionString;
        }
        gStops.last = expressionString;
        gStops.module = file;
        gStops.count++;
    }
}

namespace {

alignas(64) uint8_t gMem[8192];

HeapP_MemStats stats(HeapP_Object *heap)
{
    HeapP_MemStats s;
    std::memset(&s, 0xA5, sizeof s);
    HeapP_getHeapStats(heap, &s);
    return s;
}

uintptr_t offsetOf(const void *p) { return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(gMem); }

class HeapP : public ::testing::Test {
protected:
    void SetUp() override { gStops = Stops{0u, "", "", ""}; }
    // Every test that provokes an assertion checks and clears it.
    void TearDown() override { EXPECT_EQ(gStops.count, 0u) << "unexpected failed assertion: " << gStops.first; }

    HeapP_Object heap;
};

TEST_F(HeapP, ConstructionLeavesOneFreeBlockBeforeTheEndMarker)
{
    HeapP_construct(&heap, gMem, 4096u);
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

    HeapP_construct(&heap, gMem, 2048u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 1984u);
    // An unaligned start is raised to the next 64 bytes and the size reduced.
    HeapP_construct(&heap, gMem + 1, 4096u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 3968u);
    void *p = HeapP_alloc(&heap, 1u);
    EXPECT_EQ(offsetOf(p), 128u);
}

TEST_F(HeapP, AllocationsTakeAlignedBlocksWithTheirHeader)
{
    HeapP_construct(&heap, gMem, 4096u);
    void *p = HeapP_alloc(&heap, 1u);
    EXPECT_EQ(offsetOf(p), 64u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 4032u - 128u);

    HeapP_construct(&heap, gMem, 2048u);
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

TEST_F(HeapP, BadRequestsFail)
{
    HeapP_construct(&heap, gMem, 4096u);
    const size_t requests[] = {0u, 0x80000000u, 0xFFFFFFFFu, 4033u, static_cast<size_t>(-1)};
    for (size_t n : requests) {
        EXPECT_EQ(HeapP_alloc(&heap, n), nullptr) << n;
    }
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 4032u);
    HeapP_free(&heap, nullptr);  // nothing
    EXPECT_EQ(stats(&heap).numberOfSuccessfulFrees, 0u);
}

TEST_F(HeapP, BlockIsSplitOnlyWhenMoreThanTwoHeadersRemain)
{
    HeapP_construct(&heap, gMem, 384u);  // one free block of 320 bytes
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

    HeapP_construct(&heap, gMem, 448u);  // 384: 192 remain, split
    p = HeapP_alloc(&heap, 100u);
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 192u);
    s = stats(&heap);
    EXPECT_EQ(s.numberOfFreeBlocks, 1u);
    EXPECT_EQ(s.sizeOfLargestFreeBlockInBytes, 192u);
}

TEST_F(HeapP, FreedNeighboursCoalesceInEitherOrder)
{
    for (int order = 0; order < 2; order++) {
        HeapP_construct(&heap, gMem, 4096u);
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

TEST_F(HeapP, FirstFitInAddressOrder)
{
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
    EXPECT_GT(offsetOf(f), offsetOf(d));
    (void)b;
}

TEST_F(HeapP, SmallestUsableMemoryHoldsOneMinimalBlock)
{
    HeapP_construct(&heap, gMem + 1, 255u);  // 192 once aligned
    EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 128u);
    void *p = HeapP_alloc(&heap, 64u);
    EXPECT_EQ(offsetOf(p), 128u);
    EXPECT_EQ(HeapP_alloc(&heap, 1u), nullptr);
}

// Memory too small for one block and the end marker once aligned: the
// assertion fires and, if it returns, the heap is empty and the memory untouched.
TEST_F(HeapP, MemoryTooSmallForOneBlockIsRefused)
{
    struct Case {
        size_t offset;
        size_t size;
        bool refused;
    };
    const Case cases[] = {
        {0u, 100u, true}, {0u, 191u, true}, {1u, 200u, true}, {63u, 30u, true}, {0u, 0u, true},
        {0u, 192u, false}, {1u, 255u, false},  // the least that holds a block of 128
    };
    constexpr size_t kWatched = 512u;
    for (const Case &c : cases) {
        gStops = Stops{0u, "", "", ""};
        std::memset(gMem, 0xC3, kWatched);
        HeapP_construct(&heap, gMem + c.offset, c.size);
        if (!c.refused) {
            EXPECT_EQ(gStops.count, 0u) << "offset " << c.offset << " size " << c.size;
            EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 128u) << c.size;
            continue;
        }
        EXPECT_EQ(gStops.count, 1u) << "offset " << c.offset << " size " << c.size;
        EXPECT_STREQ(gStops.first, "total >= (alignSlack + heapMINIMUM_HEAP_SIZE)");
        EXPECT_STREQ(gStops.module, "heapcore");
        EXPECT_EQ(HeapP_getFreeHeapSize(&heap), 0u);
        EXPECT_EQ(HeapP_alloc(&heap, 1u), nullptr);
        const HeapP_MemStats s = stats(&heap);
        EXPECT_EQ(s.numberOfFreeBlocks, 0u);
        EXPECT_EQ(s.minimumEverFreeBytesRemaining, 0u);
        EXPECT_EQ(s.numberOfSuccessfulAllocations, 0u);
        size_t touched = 0;
        for (size_t i = 0; i < kWatched; i++) {
            touched += gMem[i] != 0xC3u ? 1u : 0u;
        }
        EXPECT_EQ(touched, 0u) << "offset " << c.offset << " size " << c.size;
    }
    gStops = Stops{0u, "", "", ""};
}

// A block freed twice trips both checks of the header; the heap then stays as it was.
TEST_F(HeapP, FreeOfABlockThatIsNotAllocatedChangesNothing)
{
    HeapP_construct(&heap, gMem, 4096u);
    void *p = HeapP_alloc(&heap, 10u);
    void *q = HeapP_alloc(&heap, 10u);
    ASSERT_NE(q, nullptr);
    HeapP_free(&heap, p);
    const HeapP_MemStats before = stats(&heap);
    HeapP_free(&heap, p);
    EXPECT_EQ(gStops.count, 2u);
    EXPECT_STREQ(gStops.first, "( pxLink->xBlockSize & heap->xBlockAllocatedBit ) != 0");
    EXPECT_STREQ(gStops.last, "pxLink->pxNextFreeBlock == NULL");
    const HeapP_MemStats after = stats(&heap);
    EXPECT_EQ(after.availableHeapSpaceInBytes, before.availableHeapSpaceInBytes);
    EXPECT_EQ(after.numberOfFreeBlocks, before.numberOfFreeBlocks);
    EXPECT_EQ(after.numberOfSuccessfulFrees, 1u);
    gStops = Stops{0u, "", "", ""};

    // The heap still works: the freed block is handed out once, then q's neighbour.
    EXPECT_EQ(HeapP_alloc(&heap, 10u), p);
    EXPECT_EQ(offsetOf(HeapP_alloc(&heap, 10u)), offsetOf(q) + 128u);
}

// A long run of allocations and frees of assorted sizes: every block aligned
// and inside the memory, no two live blocks overlapping, each block taking
// its request rounded up with its header (or up to two headers more when the
// rest was too small to split) and giving back the same on free, and the
// same layout in both builds.
TEST_F(HeapP, AllocationAndFreeSequenceKeepsTheAccounts)
{
    constexpr uint32_t kSize = 4096u;
    constexpr uint32_t kInitialFree = kSize - 64u;
    constexpr uint32_t kSlots = 16u;
    HeapP_construct(&heap, gMem, kSize);
    uint8_t *slot[kSlots] = {};
    uint32_t length[kSlots] = {};
    uint32_t taken[kSlots] = {};  // bytes the block took from the free count
    uint32_t live = 0;            // their sum
    uint32_t allocations = 0;
    uint32_t refusals = 0;
    uint32_t seed = 12345u;
    for (uint32_t step = 0; step < 400u; step++) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t i = (seed >> 16) % kSlots;
        const uint32_t freeBefore = static_cast<uint32_t>(HeapP_getFreeHeapSize(&heap));
        if (slot[i] != nullptr) {
            uint32_t intact = 0;
            for (uint32_t k = 0; k < length[i]; k++) {
                intact += slot[i][k] == static_cast<uint8_t>(i + k) ? 1u : 0u;
            }
            EXPECT_EQ(intact, length[i]) << "slot " << i << " at step " << step;
            HeapP_free(&heap, slot[i]);
            EXPECT_EQ(HeapP_getFreeHeapSize(&heap), freeBefore + taken[i]) << "step " << step;
            live -= taken[i];
            slot[i] = nullptr;
        } else {
            length[i] = 1u + (seed >> 8) % 700u;
            slot[i] = static_cast<uint8_t *>(HeapP_alloc(&heap, length[i]));
            const uint32_t wanted = ((length[i] + 63u) & ~63u) + 64u;
            if (slot[i] == nullptr) {
                refusals++;
                EXPECT_EQ(HeapP_getFreeHeapSize(&heap), freeBefore) << "step " << step;
                EXPECT_LT(stats(&heap).sizeOfLargestFreeBlockInBytes, wanted) << "step " << step;
                KIT_DIGEST(uint32_t{0xFFFFFFFFu});
            } else {
                allocations++;
                const uintptr_t at = offsetOf(slot[i]);
                EXPECT_EQ(at % 64u, 0u) << "step " << step;
                EXPECT_LE(at + length[i], kSize - 64u) << "step " << step;
                for (uint32_t k = 0; k < length[i]; k++) {
                    slot[i][k] = static_cast<uint8_t>(i + k);
                }
                taken[i] = freeBefore - static_cast<uint32_t>(HeapP_getFreeHeapSize(&heap));
                EXPECT_GE(taken[i], wanted) << "step " << step;
                EXPECT_LE(taken[i], wanted + 128u) << "step " << step;
                live += taken[i];
                KIT_DIGEST(at);
            }
        }
        const HeapP_MemStats s = stats(&heap);
        EXPECT_EQ(s.availableHeapSpaceInBytes + live, kInitialFree) << "step " << step;
        EXPECT_LE(s.sizeOfLargestFreeBlockInBytes, s.availableHeapSpaceInBytes) << "step " << step;
        KIT_DIGEST(s.availableHeapSpaceInBytes);
        KIT_DIGEST(s.numberOfFreeBlocks);
        KIT_DIGEST(s.sizeOfLargestFreeBlockInBytes);
    }
    EXPECT_GT(allocations, 100u);
    EXPECT_GT(refusals, 0u) << "the sequence should exhaust the heap at times";
    for (uint8_t *p : slot) {
        HeapP_free(&heap, p);
    }
    const HeapP_MemStats s = stats(&heap);
    EXPECT_EQ(s.availableHeapSpaceInBytes, kInitialFree);
    EXPECT_EQ(s.numberOfFreeBlocks, 1u);
    EXPECT_EQ(s.numberOfSuccessfulAllocations, s.numberOfSuccessfulFrees);
}

}  // namespace
