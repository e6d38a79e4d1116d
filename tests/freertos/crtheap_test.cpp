// The C runtime's heap of the simulation build (what the kernel's dynamic
// objects take): memory on the device's bus, first fit, freed blocks merged.
#include <cstdint>

#include "FreeRTOS.h"
#include "sim/testing.h"
#include "simcpu.h"

SIM_TEST(CrtHeap, BlocksAreBusMemoryAlignedAndReusedAfterMerging)
{
    sim::Bus &bus = sim::Machine::instance().bus();
    void *a = pvPortMalloc(100);
    void *b = pvPortMalloc(200);
    void *c = pvPortMalloc(300);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    for (void *p : {a, b, c}) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8u, 0u);
        EXPECT_TRUE(bus.is_memory(simcpu_busAddress(p), 4));
    }
    EXPECT_LT(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
    // Freeing the middle and then its neighbours leaves one block again:
    // the whole arena can be taken at once.
    vPortFree(b);
    vPortFree(a);
    vPortFree(c);
    void *all = pvPortMalloc(60 * 1024);
    EXPECT_EQ(all, a);
    EXPECT_EQ(pvPortMalloc(8 * 1024), nullptr);  // exhausted
    vPortFree(all);
    EXPECT_EQ(pvPortMalloc(0), nullptr);
    vPortFree(nullptr);
}
