// Faults and hangs: each test ends the program with a report (run one at a
// time with a filter; CMakeLists.txt holds the expected reports).
#include <gtest/gtest.h>

#include <cstdint>

#include <kernel/dpl/DebugP.h>

namespace {

volatile uint32_t gZero = 0u;  // hides constant values from the compiler
volatile uint32_t gDepthLimit = 1000000u;

TEST(Fault, NullPointerRead)
{
    const volatile uint32_t *p = reinterpret_cast<const volatile uint32_t *>(static_cast<uintptr_t>(gZero) + 8u);
    EXPECT_EQ(0u, *p);
}

const uint32_t kConstant = 5u;

TEST(Fault, WriteToConstants)
{
    volatile uint32_t *p = const_cast<volatile uint32_t *>(&kConstant);
    *p = 6u;
}

TEST(Fault, IntegerDivisionByZero)
{
    volatile int32_t n = 7;
    EXPECT_EQ(0, n / static_cast<int32_t>(gZero));
}

uint32_t descend(uint32_t depth)
{
    volatile uint8_t frame[128];
    frame[0] = static_cast<uint8_t>(depth);
    if (depth >= gDepthLimit) {
        return depth;
    }
    return descend(depth + 1u) + frame[0];
}

TEST(Fault, StackOverflow) { EXPECT_NE(0u, descend(0u)); }

TEST(Fault, MisalignedDoubleWord)
{
    alignas(8) uint8_t bytes[16] = {};
    const uint8_t *p = bytes + 1u + gZero;
    uint32_t low;
    uint32_t high;
    // The two-word load the compiler emits for 64-bit data it takes as aligned.
    __asm volatile("ldrd %0, %1, [%2]" : "=r"(low), "=r"(high) : "r"(p) : "memory");
    EXPECT_EQ(low, high);
}

TEST(Fault, CallThroughNullPointer)
{
    auto function = reinterpret_cast<void (*)()>(static_cast<uintptr_t>(gZero) | 1u);
    function();
}

TEST(Fault, RunsPastTheTimeLimit)
{
    for (;;) {
        gZero = gZero;
    }
}

// A failed assertion in kit code masks interrupts and spins, as on the device.
TEST(Fault, FailedKitAssertion) { DebugP_assertNoLog(gZero != 0u); }

}  // namespace
