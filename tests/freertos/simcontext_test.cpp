// Task contexts of the simulated core: each on its own host stack, changed
// only inside the PendSV handler, with the exception state kept consistent.
#include <vector>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/testing.h"
#include "simcpu.h"

namespace {

// Standard Cortex-M system registers: the interrupt set-enable, priority and software-trigger
// registers, ICSR, the vector table offset and SHPR3; bit 28 of ICSR pends PendSV.
constexpr uint32_t kIser0 = 0xE000E100u;
constexpr uint32_t kIpr0 = 0xE000E400u;
constexpr uint32_t kStir = 0xE000EF00u;
constexpr uint32_t kIcsr = 0xE000ED04u;
constexpr uint32_t kVtor = 0xE000ED08u;
constexpr uint32_t kShpr3 = 0xE000ED20u;
constexpr uint32_t kPendSvSet = 1u << 28;
constexpr uint32_t kLine = 3;

// VTOR needs the table aligned to the power of two at or above its size: 80 words are 320 bytes,
// so 512.
alignas(512) uint32_t gTable[80];
uint32_t gNext;                // context the PendSV handler switches to
std::vector<int> gTrace;       // what ran, in order
uint32_t gIsrContext;          // context the device interrupt ran in
uint32_t gTaskActive = 0xFFu;  // active exception seen by the task function
uintptr_t gTaskLocal;

// ICSR bits 8:0 give the active exception number; 0 means thread mode.
uint32_t active() { return HW_RD_REG32_RAW(kIcsr) & 0x1FFu; }

void pendSv() { simcpu_contextSwitch(gNext); }

void deviceIsr() { gIsrContext = simcpu_contextCurrent(); }

void unexpected() { Cpu_haltPoint(CPU_HALT_FAULT, "unexpected exception"); }

void install()
{
    for (uint32_t &w : gTable) {
        w = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&unexpected));
    }
    gTable[14] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&pendSv));
    gTable[16 + kLine] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&deviceIsr));
    HW_WR_REG32_RAW(kVtor, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gTable)));
    // Bits 23:16 of SHPR3 hold PendSV's priority.
    HW_WR_REG32_RAW(kShpr3, 0x00E00000u);           // PendSV at the lowest priority
    HW_WR_REG32_RAW(kIpr0, 0xE0u << (8u * kLine));  // the device line too
    HW_WR_REG32_RAW(kIser0, 1u << kLine);
    gTrace.clear();
    gTrace.reserve(64);
}

// With BASEPRI at 0 the pended PendSV is taken at once, so this returns only when some context
// switches back to the caller.
void switchTo(uint32_t context)
{
    gNext = context;
    HW_WR_REG32_RAW(kIcsr, kPendSvSet);
}

void taskA(void *arg)
{
    int local = 0;
    gTaskLocal = reinterpret_cast<uintptr_t>(&local);
    gTaskActive = active();
    gTrace.push_back(*static_cast<int *>(arg));
    // Returns control to the test body; it resumes here on the test's next switchTo(a).
    switchTo(SIMCPU_MAIN_CONTEXT);
    gTrace.push_back(*static_cast<int *>(arg) + 1);
    switchTo(SIMCPU_MAIN_CONTEXT);
    // The task function must never return, so it idles once its work is done.
    for (;;) {
        Cpu_wfi();
    }
}

}  // namespace

SIM_TEST(SimContext, SwitchesOnlyInPendSvAndNewContextsStartInThreadMode)
{
    install();
    static int arg = 10;
    const uint32_t a = simcpu_contextCreate(taskA, &arg, 64u * 1024u);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(simcpu_contextCurrent(), SIMCPU_MAIN_CONTEXT);
    const uint32_t top = simcpu_contextStackTop(a);
    EXPECT_GE(simcpu_contextStackSize(a), 64u * 1024u);
    EXPECT_GE(top - simcpu_contextStackSize(a), 0x30000000u);
    EXPECT_LE(top, 0x31000000u);

    // Trace: the task pushes 10 and switches back, the test pushes 1, the task pushes 11, the test
    // pushes 2.
    switchTo(a);
    gTrace.push_back(1);
    EXPECT_EQ(gTaskActive, 0u);  // the task function runs in thread mode
    EXPECT_GT(gTaskLocal, uintptr_t{top} - simcpu_contextStackSize(a));
    EXPECT_LT(gTaskLocal, uintptr_t{top});
    EXPECT_EQ(active(), 0u);
    switchTo(a);
    gTrace.push_back(2);
    EXPECT_EQ(gTrace, (std::vector<int>{10, 1, 11, 2}));
}

SIM_TEST(SimContext, InterruptPendingDuringTheSwitchTailChainsInTheNewContext)
{
    install();
    static int arg = 0;
    const uint32_t a = simcpu_contextCreate(taskA, &arg, 16u * 1024u);
    ASSERT_NE(a, 0u);
    gNext = a;
    // BASEPRI 0xE0 masks both lowest-priority exceptions, so PendSV and the device line stay
    // pending together.
    Cpu_setBasepri(0xE0u);
    HW_WR_REG32_RAW(kIcsr, kPendSvSet);
    HW_WR_REG32_RAW(kStir, kLine);  // equal priority: waits for the PendSV handler to return
    // Unmasking takes PendSV first, because at equal priority the lower exception number wins; the
    // device handler then tail-chains in context a, before a's thread code pushes its single
    // entry.
    Cpu_setBasepri(0u);
    EXPECT_EQ(gIsrContext, a);
    EXPECT_EQ(gTrace.size(), 1u);
}

SIM_TEST(SimContext, ReleasedStacksServeLaterContexts)
{
    install();
    static int arg = 0;
    const uint32_t a = simcpu_contextCreate(taskA, &arg, 32u * 1024u);
    const uint32_t topA = simcpu_contextStackTop(a);
    // The freed stack goes to b, whose smaller size fits it; c, created while b holds it, gets
    // another.
    simcpu_contextDelete(a);
    const uint32_t b = simcpu_contextCreate(taskA, &arg, 16u * 1024u);
    EXPECT_EQ(simcpu_contextStackTop(b), topA);
    const uint32_t c = simcpu_contextCreate(taskA, &arg, 16u * 1024u);
    EXPECT_NE(simcpu_contextStackTop(c), topA);
    EXPECT_GE(simcpu_contextStackSize(c), 16u * 1024u);
    switchTo(b);
    EXPECT_EQ(gTrace, (std::vector<int>{0}));
}

TEST(SimContext, SwitchOutsidePendSvIsAModelError)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    install();
                    static int arg = 0;
                    // Called from thread mode, not from a PendSV handler, so the model stops with
                    // exit code 72.
                    simcpu_contextSwitch(simcpu_contextCreate(taskA, &arg, 4096u));
                }),
                ::testing::ExitedWithCode(72), "only in a PendSV handler");
}

TEST(SimContext, DeletingTheRunningContextIsAModelError)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    install();
                    static int arg = 0;
                    const uint32_t a = simcpu_contextCreate(
                        [](void *) {
                            // The context deletes itself while it is the one running.
                            simcpu_contextDelete(simcpu_contextCurrent());
                        },
                        &arg, 4096u);
                    switchTo(a);
                }),
                ::testing::ExitedWithCode(72), "is running and cannot be deleted");
}
