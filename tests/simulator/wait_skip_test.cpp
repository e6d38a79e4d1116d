// Waits the simulated core charges in whole passes end exactly where
// stepping every block ends them: the same virtual times, the same
// exceptions at the same times, the same results.
#include <cstring>
#include <string>
#include <vector>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/settings.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kVtor = 0xE000ED08u;
constexpr uint32_t kSysTickCsr = 0xE000E010u;
constexpr uint32_t kSysTickRvr = 0xE000E014u;
constexpr uint32_t kSysTickCvr = 0xE000E018u;
constexpr uint32_t kPolledWord = 0x00400100u;  // local RAM, read through the bus

alignas(512) uint32_t gTable[48];
volatile uint32_t gTicks;
volatile uint32_t gFlag;
volatile uint32_t gSame;
volatile uint32_t gCount;
uint8_t gBuffer[64];

// What a run saw: when each SysTick exception was entered, when each wait
// ended, and the results of the loops that are not waits.
struct Seen {
    std::vector<sim::Time> ticks;
    std::vector<sim::Time> ends;
    uint32_t counted = 0;
    uint64_t skipped = 0;
    bool operator==(const Seen &o) const { return ticks == o.ticks && ends == o.ends && counted == o.counted; }
};
Seen gSeen;

void onTick()
{
    gSeen.ticks.push_back(sim::cpu::now());
    gTicks = gTicks + 1u;
    if (gTicks % 3u == 0u) {
        gFlag = 1u;
        HW_WR_REG32_RAW(kPolledWord, gTicks);
    }
}

__attribute__((noinline)) void touch(uint32_t *p) { *p = 7u; }
// The count lives in memory only: the registers are the same on every pass.
__attribute__((noinline)) void bump() { gCount = gCount + 1u; }

void waitUntilFlag() { while (gFlag == 0u) { } }

void workload()
{
    for (uint32_t &w : gTable) {
        w = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&onTick));
    }
    HW_WR_REG32_RAW(kVtor, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gTable)));
    gTicks = 0u;
    gFlag = 0u;
    HW_WR_REG32_RAW(kPolledWord, 0u);
    HW_WR_REG32_RAW(kSysTickRvr, 160000u * 7u - 1u);  // 7 ms at 160 MHz
    HW_WR_REG32_RAW(kSysTickCvr, 0u);
    HW_WR_REG32_RAW(kSysTickCsr, 7u);

    // A spin on a flag an interrupt sets.
    waitUntilFlag();
    gSeen.ends.push_back(sim::cpu::now());

    // A pend: the mask is lowered and raised on every pass.
    gFlag = 0u;
    Cpu_setBasepri(0x20u);
    while (gFlag == 0u) {
        Cpu_setBasepri(0u);
        Cpu_setBasepri(0x20u);
    }
    Cpu_setBasepri(0u);
    gSeen.ends.push_back(sim::cpu::now());

    // A pass that stores the values already there, on the stack and elsewhere.
    gFlag = 0u;
    uint32_t local = 0u;
    while (gFlag == 0u) {
        gSame = 5u;
        touch(&local);
        std::memset(gBuffer, 0x5A, sizeof gBuffer);
    }
    gSeen.ends.push_back(sim::cpu::now());

    // A register polled through the bus (local RAM here), written by the interrupt.
    const uint32_t before = HW_RD_REG32_RAW(kPolledWord);
    while (HW_RD_REG32_RAW(kPolledWord) == before) {
    }
    gSeen.ends.push_back(sim::cpu::now());

    // A wait on the core's clock itself (test bodies read it): not skipped past its end.
    const sim::Time end = sim::cpu::now() + sim::microseconds(1500) + 17u;
    while (sim::cpu::now() < end) {
    }
    gSeen.ends.push_back(sim::cpu::now());

    // Not waits: a count kept in memory only, then one copied into a buffer.
    gFlag = 0u;
    gCount = 0u;
    while (gFlag == 0u) {
        bump();
    }
    gFlag = 0u;
    uint32_t copied = 0u;
    while (gFlag == 0u) {
        copied++;
        std::memcpy(gBuffer, &copied, sizeof copied);
    }
    gSeen.counted = gCount + copied;
    gSeen.ends.push_back(sim::cpu::now());
    gSeen.skipped = sim::cpu::skipped_cycles();
}

Seen runWorkload(bool skip)
{
    std::string error;
    EXPECT_TRUE(sim::settings_set("core.skip_waits", skip ? "1" : "0", &error)) << error;
    gSeen = Seen{};
    gSeen.ticks.reserve(64);
    sim::testing::run_on_core(workload);
    sim::settings_clear();
    return gSeen;
}

}  // namespace

TEST(WaitSkip, SkippedWaitsEndWhereSteppedOnesDo)
{
    const Seen stepped = runWorkload(false);
    const Seen skipped = runWorkload(true);
    ASSERT_EQ(stepped.ends.size(), 6u);
    EXPECT_EQ(stepped.skipped, 0u);
    EXPECT_EQ(skipped.ends, stepped.ends);
    EXPECT_EQ(skipped.ticks, stepped.ticks);  // every exception entered at the same cycle
    EXPECT_EQ(skipped.counted, stepped.counted);
    EXPECT_GT(stepped.counted, 100000u);  // the counts ran for whole waits
    if (sim::cpu::skips_waits()) {
        // Four waits of about 21 ms each: nearly all of their time is charged whole.
        EXPECT_GT(skipped.skipped, 4u * 20u * 160000u);
    }
}
