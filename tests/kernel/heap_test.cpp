// Heaps over caller memory on the simulated core, through the porting
// layer's heap front (this source is built for both backends): sizes,
// splitting, coalescing and statistics (the cases of heap_cases.h, which
// also run as pure computation in heapcore_test.cpp), and the stops on a
// failed check on construction and free.
#include <cstdint>

#include <kernel/dpl/HeapP.h>

#include "heap_cases.h"
#include "sim/testing.h"

namespace {

alignas(64) uint8_t gMem[heapcases::kMemorySize];

}  // namespace

SIM_TEST(HeapP, ConstructionLeavesOneFreeBlockBeforeTheEndMarker)
{
    heapcases::constructionLeavesOneFreeBlockBeforeTheEndMarker(gMem);
}

SIM_TEST(HeapP, AllocationsTakeAlignedBlocksWithTheirHeader)
{
    heapcases::allocationsTakeAlignedBlocksWithTheirHeader(gMem);
}

SIM_TEST(HeapP, BadRequestsFail) { heapcases::badRequestsFail(gMem); }

SIM_TEST(HeapP, BlockIsSplitOnlyWhenMoreThanTwoHeadersRemain)
{
    heapcases::blockIsSplitOnlyWhenMoreThanTwoHeadersRemain(gMem);
}

SIM_TEST(HeapP, FreedNeighboursCoalesceInEitherOrder) { heapcases::freedNeighboursCoalesceInEitherOrder(gMem); }

SIM_TEST(HeapP, FirstFitInAddressOrder) { heapcases::firstFitInAddressOrder(gMem); }

TEST(HeapPDeathTest, FreeOfABlockThatIsNotAllocatedStops)
{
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
    const Case cases[] = {{0u, 100u}, {0u, 191u}, {1u, 200u}, {63u, 30u}, {0u, 0u}};
    for (const Case &c : cases) {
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

SIM_TEST(HeapP, SmallestUsableMemoryHoldsOneMinimalBlock) { heapcases::smallestUsableMemoryHoldsOneMinimalBlock(gMem); }
