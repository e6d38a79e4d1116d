// The machine under the test runner: what start-up set up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hw_access.h"

// Only the addresses of these symbols are used, as bounds of the stack and heap regions.
extern "C" uint32_t __kit_stack_bottom[];
extern "C" uint8_t __kit_heap_start[];
extern "C" uint8_t __kit_heap_end[];

namespace {

struct Constructed {
    Constructed() : value(0x600DF00Du) {}
    uint32_t value;
};
Constructed gConstructed;

TEST(Machine, StaticConstructorsRan) { EXPECT_EQ(0x600DF00Du, gConstructed.value); }

// A 32-bit pointer and long, with 64-bit double and long double.
TEST(Machine, CoreIs32Bit)
{
    EXPECT_EQ(4u, sizeof(void *));
    EXPECT_EQ(4u, sizeof(long));
    EXPECT_EQ(8u, sizeof(double));
    EXPECT_EQ(8u, sizeof(long double));
}

TEST(Machine, TrapsAndMemoryProtectionAreOn)
{
    constexpr uint32_t kScbCcr = 0xE000ED14u;
    constexpr uint32_t kScbCpacr = 0xE000ED88u;
    constexpr uint32_t kMpuCtrl = 0xE000ED94u;
    EXPECT_NE(0u, HW_RD_REG32_RAW(kScbCcr) & (1u << 4)) << "integer division by zero traps";
    EXPECT_EQ(0x00F00000u, HW_RD_REG32_RAW(kScbCpacr) & 0x00F00000u) << "FPU fully enabled";
    EXPECT_EQ(1u, HW_RD_REG32_RAW(kMpuCtrl) & 1u) << "MPU on";
}

TEST(Machine, HeapIsBounded)
{
    const size_t heapSize = static_cast<size_t>(__kit_heap_end - __kit_heap_start);
    // A request one byte larger than the whole heap must fail.
    EXPECT_EQ(nullptr, std::malloc(heapSize + 1u));

    constexpr size_t kBlock = 4096u;
    void *blocks[64] = {};
    size_t count = 0;
    // Touching each block's first and last byte shows it is writable. The loop must end by
    // exhaustion before 64 blocks and have taken at least half the heap: a 64 KiB heap gives about
    // 15 blocks, and 15 × 4096 ≥ 32768.
    while (count < 64u && (blocks[count] = std::malloc(kBlock)) != nullptr) {
        auto *bytes = static_cast<uint8_t *>(blocks[count]);
        EXPECT_GE(bytes, __kit_heap_start);
        EXPECT_LE(bytes + kBlock, __kit_heap_end);
        bytes[0] = 1u;
        bytes[kBlock - 1u] = 1u;
        ++count;
    }
    EXPECT_LT(count, 64u) << "the heap ran out";
    EXPECT_GE(count * kBlock, heapSize / 2u);
    for (size_t i = 0; i < count; ++i) {
        std::free(blocks[i]);
    }
    // Freed blocks must be reusable.
    void *again = std::malloc(kBlock);
    EXPECT_NE(nullptr, again);
    std::free(again);
}

TEST(Machine, TestStackLiesAtTheStartOfRam)
{
    uint32_t here = 0;
    const auto sp = reinterpret_cast<uintptr_t>(&here);
    EXPECT_EQ(0x20000000u, reinterpret_cast<uintptr_t>(__kit_stack_bottom));
    EXPECT_GT(sp, reinterpret_cast<uintptr_t>(__kit_stack_bottom));
    // An intact fill word at the bottom shows the stack never grew that deep.
    EXPECT_EQ(0x5AC3A5C3u, __kit_stack_bottom[0]) << "the unused stack keeps its fill pattern";
}

TEST(Machine, PrintfReachesTheConsole)
{
    // %.2f also checks that floating-point formatting reaches the console.
    std::printf("printf: %d %.2f %s\n", 42, 1.5, "ok");
    SUCCEED();
}

}  // namespace
