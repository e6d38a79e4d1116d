// The heap's stops on the simulated core: a failed check of the heap is a
// logging assertion that reports and halts the program. The heap algorithm
// itself (sizes, splitting, coalescing, statistics, what it does when a check
// is cleared) is tested as pure computation in heapcore_test.cpp.
#include <cstdint>

#include <kernel/dpl/HeapP.h>

#include "sim/testing.h"

namespace {

alignas(64) uint8_t gMem[8192];

}  // namespace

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
