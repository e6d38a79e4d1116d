// The heap algorithm as pure computation, in both builds: block layout,
// splitting, coalescing, alignment, exhaustion and statistics, through the
// bare-metal heap front (which takes no lock): the cases of heap_cases.h and
// those that need the recorder below or a digest.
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

#include "heap_cases.h"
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

using heapcases::offsetOf;
using heapcases::stats;

alignas(64) uint8_t gMem[heapcases::kMemorySize];

class HeapCore : public ::testing::Test {
protected:
    void SetUp() override { gStops = Stops{0u, "", "", ""}; }
    // Every test that provokes an assertion checks and clears it.
    void TearDown() override { EXPECT_EQ(gStops.count, 0u) << "unexpected failed assertion: " << gStops.first; }

    HeapP_Object heap;
};

// The cases that also run on the simulated core through each library (heap_test.cpp).
TEST_F(HeapCore, ConstructionLeavesOneFreeBlockBeforeTheEndMarker)
{
    heapcases::constructionLeavesOneFreeBlockBeforeTheEndMarker(gMem);
}

TEST_F(HeapCore, AllocationsTakeAlignedBlocksWithTheirHeader)
{
    heapcases::allocationsTakeAlignedBlocksWithTheirHeader(gMem);
}

TEST_F(HeapCore, BadRequestsFail) { heapcases::badRequestsFail(gMem); }

TEST_F(HeapCore, BlockIsSplitOnlyWhenMoreThanTwoHeadersRemain)
{
    heapcases::blockIsSplitOnlyWhenMoreThanTwoHeadersRemain(gMem);
}

TEST_F(HeapCore, FreedNeighboursCoalesceInEitherOrder) { heapcases::freedNeighboursCoalesceInEitherOrder(gMem); }

TEST_F(HeapCore, FirstFitInAddressOrder) { heapcases::firstFitInAddressOrder(gMem); }

TEST_F(HeapCore, SmallestUsableMemoryHoldsOneMinimalBlock)
{
    heapcases::smallestUsableMemoryHoldsOneMinimalBlock(gMem);
}

// Memory too small for one block and the end marker once aligned: the
// assertion fires and, if it returns, the heap is empty and the memory untouched.
TEST_F(HeapCore, MemoryTooSmallForOneBlockIsRefused)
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
TEST_F(HeapCore, FreeOfABlockThatIsNotAllocatedChangesNothing)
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
    EXPECT_EQ(offsetOf(gMem, HeapP_alloc(&heap, 10u)), offsetOf(gMem, q) + 128u);
}

// A long run of allocations and frees of assorted sizes: every block aligned
// and inside the memory, no two live blocks overlapping, each block taking
// its request rounded up with its header (or up to two headers more when the
// rest was too small to split) and giving back the same on free, and the
// same layout in both builds.
TEST_F(HeapCore, AllocationAndFreeSequenceKeepsTheAccounts)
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
                const uintptr_t at = offsetOf(gMem, slot[i]);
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
