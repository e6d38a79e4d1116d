// The simulated core: exception priorities, masking, tail-chaining, WFI and
// virtual time.
#include <vector>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kIser0 = 0xE000E100u;
constexpr uint32_t kIpr0 = 0xE000E400u;
constexpr uint32_t kStir = 0xE000EF00u;
constexpr uint32_t kIcsr = 0xE000ED04u;
constexpr uint32_t kVtor = 0xE000ED08u;
constexpr uint32_t kShpr3 = 0xE000ED20u;
constexpr uint32_t kSysTickCsr = 0xE000E010u;
constexpr uint32_t kSysTickRvr = 0xE000E014u;
constexpr uint32_t kSysTickCvr = 0xE000E018u;

// A small vector table of this test program: every entry records its number.
alignas(512) uint32_t gTable[80];
std::vector<int> gTrace;       // +n on entry to exception n, -n on exit
void (*gAction[80])() = {};   // optional work inside handler n
volatile uint32_t gFlag;

uint32_t active() { return HW_RD_REG32_RAW(kIcsr) & 0x1FFu; }

void handler()
{
    int n = static_cast<int>(active());
    gTrace.push_back(n);
    if (gAction[n] != nullptr) {
        gAction[n]();
    }
    gTrace.push_back(-n);
}

void resetTrace()
{
    gTrace = std::vector<int>();
    gTrace.reserve(1024);
}

void installVectors()
{
    for (uint32_t &w : gTable) {
        w = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&handler));
    }
    HW_WR_REG32_RAW(kVtor, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gTable)));
    for (auto &a : gAction) {
        a = nullptr;
    }
}

void installTable()
{
    resetTrace();
    installVectors();
}

// Device line n at priority p (0..7), enabled.
void enableLine(uint32_t line, uint32_t priority)
{
    HW_WR_REG8_RAW(kIpr0 + line, static_cast<uint8_t>(priority << 5));
    HW_WR_REG32_RAW(kIser0 + 4u * (line / 32u), 1u << (line % 32u));
}

void postLine(uint32_t line) { HW_WR_REG32_RAW(kStir, line); }

}  // namespace

SIM_TEST(Core, HigherPriorityPreemptsLowerNests)
{
    installTable();
    enableLine(0, 7);
    enableLine(1, 1);
    gAction[16] = [] { postLine(1); };
    postLine(0);
    EXPECT_EQ(gTrace, (std::vector<int>{16, 17, -17, -16}));
}

SIM_TEST(Core, EqualPriorityTailChainsInNumberOrder)
{
    installTable();
    enableLine(2, 7);
    enableLine(3, 7);
    enableLine(4, 7);
    // The first routine posts two more of equal priority: they run after it,
    // one after the other, lowest number first, never nested.
    gAction[18] = [] {
        postLine(4);
        postLine(3);
    };
    postLine(2);
    EXPECT_EQ(gTrace, (std::vector<int>{18, -18, 19, -19, 20, -20}));
    EXPECT_EQ(active(), 0u);
}

SIM_TEST(Core, BasepriMasksOnlyPriorityAtOrBelowTheMask)
{
    installTable();
    enableLine(5, 7);
    enableLine(6, 6);
    Cpu_setBasepri(0xE0u);
    postLine(5);
    postLine(6);
    EXPECT_EQ(gTrace, (std::vector<int>{22, -22}));  // priority 6 runs inside the section
    Cpu_setBasepri(0u);                              // lowering the mask delivers at once
    EXPECT_EQ(gTrace, (std::vector<int>{22, -22, 21, -21}));
}

SIM_TEST(Core, PrimaskHoldsEverythingButNmi)
{
    installTable();
    enableLine(7, 0);
    Cpu_disableIrq();
    Cpu_setBasepri(0x20u);
    postLine(7);
    HW_WR_REG32_RAW(kIcsr, 1u << 31);  // NMIPENDSET
    EXPECT_EQ(gTrace, (std::vector<int>{2, -2}));
    Cpu_setBasepri(0u);
    EXPECT_EQ(gTrace.size(), 2u);
    Cpu_enableIrq();
    EXPECT_EQ(gTrace, (std::vector<int>{2, -2, 23, -23}));
}

SIM_TEST(Core, LevelLineStaysPendingWhileAsserted)
{
    installTable();
    enableLine(8, 7);
    static int runs = 0;
    runs = 0;
    // The routine clears the cause only on its second run.
    gAction[24] = [] {
        if (++runs == 2) {
            sim::Machine::instance().bus().set_irq(8, false);
        }
    };
    sim::Machine::instance().bus().set_irq(8, true);
    HW_RD_REG32_RAW(kIcsr);  // an access: the exception is taken after it
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(gTrace, (std::vector<int>{24, -24, 24, -24}));
}

SIM_TEST(Core, PendSvRunsOnlyOnReturnToThreadLevel)
{
    installTable();
    HW_WR_REG32_RAW(kShpr3, 0xE0E00000u);  // PendSV and SysTick at priority 7
    enableLine(9, 7);
    gAction[25] = [] { HW_WR_REG32_RAW(kIcsr, 1u << 28); };  // PENDSVSET from a routine
    postLine(9);
    EXPECT_EQ(gTrace, (std::vector<int>{25, -25, 14, -14}));
}

SIM_TEST(Core, SpinOnRamFlagEndsWhenSysTickSetsIt)
{
    installTable();
    gAction[15] = [] { gFlag = 1; };
    gFlag = 0;
    const sim::Time start = sim::Machine::instance().bus().now();
    HW_WR_REG32_RAW(kSysTickRvr, 160000u - 1u);  // 1 ms at 160 MHz
    HW_WR_REG32_RAW(kSysTickCvr, 0u);
    HW_WR_REG32_RAW(kSysTickCsr, 7u);
    while (gFlag == 0U) {
    }
    const sim::Time elapsed = sim::Machine::instance().bus().now() - start;
    EXPECT_GE(elapsed, sim::microseconds(1000));
    EXPECT_LT(elapsed, sim::microseconds(1010));
}

SIM_TEST(Core, WfiJumpsToTheNextEventAndWakesOnMaskedInterruptWithPrimask)
{
    installTable();
    HW_WR_REG32_RAW(kSysTickRvr, 1600000u - 1u);  // 10 ms
    HW_WR_REG32_RAW(kSysTickCvr, 0u);
    HW_WR_REG32_RAW(kSysTickCsr, 7u);
    Cpu_disableIrq();
    Cpu_wfi();  // wakes although PRIMASK keeps the exception from being taken
    EXPECT_TRUE(gTrace.empty());
    const sim::Time now = sim::Machine::instance().bus().now();
    EXPECT_GE(now, sim::milliseconds(10));
    EXPECT_LT(now, sim::milliseconds(10) + sim::microseconds(5));
    Cpu_enableIrq();
    EXPECT_EQ(gTrace, (std::vector<int>{15, -15}));
}

SIM_TEST(Core, WfiWithBasepriIgnoresMaskedPriority)
{
    installTable();
    // SysTick at priority 7 cannot end a wait while BASEPRI is 0xE0; the RTI-like
    // line at priority 3 raised later by a timed event can.
    HW_WR_REG32_RAW(kShpr3, 0xE0000000u);
    HW_WR_REG32_RAW(kSysTickRvr, 160000u - 1u);
    HW_WR_REG32_RAW(kSysTickCvr, 0u);
    HW_WR_REG32_RAW(kSysTickCsr, 7u);
    enableLine(10, 3);
    static sim::Event raise([](void *, sim::Time) { sim::Machine::instance().bus().pulse_irq(10); }, nullptr);
    sim::Machine::instance().bus().scheduler().schedule(raise, sim::milliseconds(5) + 7);
    Cpu_setBasepri(0xE0u);
    Cpu_wfi();
    EXPECT_EQ(gTrace, (std::vector<int>{26, -26}));
    EXPECT_GE(sim::Machine::instance().bus().now(), sim::milliseconds(5));
    Cpu_setBasepri(0u);
    EXPECT_GE(gTrace.size(), 4u);  // the masked SysTick exceptions now run
    EXPECT_EQ(gTrace[2], 15);
}

namespace {
// A workload with interrupts whose outcome depends on when they arrive.
void workload()
{
    installVectors();
    static uint32_t ticks = 0;
    ticks = 0;
    gAction[15] = [] { ticks++; };
    HW_WR_REG32_RAW(kSysTickRvr, 16000u - 1u);  // 100 us
    HW_WR_REG32_RAW(kSysTickCvr, 0u);
    HW_WR_REG32_RAW(kSysTickCsr, 7u);
    uint32_t acc = 0;
    for (uint32_t i = 0; i < 200000u; i++) {
        acc = acc * 33u + ticks;
    }
    gFlag = acc;
}
}  // namespace

TEST(Core, VirtualTimeIsDeterministic)
{
    // The trace is prepared off the core, so both runs execute the same code.
    resetTrace();
    sim::testing::run_on_core(workload);
    const sim::Time t1 = sim::Machine::instance().bus().now();
    const uint32_t r1 = gFlag;
    const std::vector<int> trace1 = gTrace;
    resetTrace();
    sim::testing::run_on_core(workload);
    EXPECT_EQ(sim::Machine::instance().bus().now(), t1);
    EXPECT_EQ(gFlag, r1);
    EXPECT_EQ(gTrace, trace1);
    EXPECT_GT(trace1.size(), 2u);  // interrupts did arrive during the loop
}

TEST(CoreDeathTest, WfiWithNothingScheduledIsADeadlock)
{
    EXPECT_EXIT(sim::testing::run_on_core([] { Cpu_wfi(); }), ::testing::ExitedWithCode(67),
                "nothing can ever raise one");
}

TEST(CoreDeathTest, SpinWithoutEndHitsTheTimeLimit)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    sim::cpu::set_time_limit(sim::milliseconds(2));
                    while (gFlag != 12345U) {
                    }
                }),
                ::testing::ExitedWithCode(70), "virtual-time limit");
}

SIM_TEST(SysTick, CountsDownReloadsAndFlagsTheWrap)
{
    HW_WR_REG32_RAW(kSysTickRvr, 0x1FFFFFFu);  // only 24 bits exist
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickRvr), 0xFFFFFFu);
    HW_WR_REG32_RAW(kSysTickRvr, 999u);
    HW_WR_REG32_RAW(kSysTickCvr, 5u);  // any write clears the counter
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickCvr), 0u);
    HW_WR_REG32_RAW(kSysTickCsr, 5u);  // enabled, no interrupt
    sim::cpu::idle_until(sim::Machine::instance().bus().now() + 500u * sim::cpu::kCycle);
    uint32_t v = HW_RD_REG32_RAW(kSysTickCvr);
    EXPECT_LT(v, 999u);
    EXPECT_GT(v, 400u);
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickCsr) & (1u << 16), 0u);
    sim::cpu::idle_until(sim::Machine::instance().bus().now() + 1000u * sim::cpu::kCycle);
    EXPECT_NE(HW_RD_REG32_RAW(kSysTickCsr) & (1u << 16), 0u);  // COUNTFLAG, cleared by the read
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickCsr) & (1u << 16), 0u);
    // Reload 0 stops the counter at its next reload.
    HW_WR_REG32_RAW(kSysTickRvr, 0u);
    sim::cpu::idle_until(sim::Machine::instance().bus().now() + 3000u * sim::cpu::kCycle);
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickCvr), 0u);
    EXPECT_FALSE(sim::Machine::instance().bus().scheduler().next_due() != sim::kNever);
}

namespace {
// Deep recursion that the device's 8 KiB main stack could never hold.
uint32_t recurse(uint32_t n)
{
    volatile uint8_t frame[512];
    frame[0] = static_cast<uint8_t>(n);
    if (n == 0) {
        return frame[0];
    }
    return recurse(n - 1) + frame[0];
}
}  // namespace

TEST(CoreDeathTest, MainStackBeyondItsBudgetIsAnOverflow)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    // A tick keeps the core's slow path (where the stack is watched) running.
                    HW_WR_REG32_RAW(kSysTickRvr, 99u);
                    HW_WR_REG32_RAW(kSysTickCvr, 0u);
                    HW_WR_REG32_RAW(kSysTickCsr, 5u);
                    gFlag = recurse(2000);
                }),
                ::testing::ExitedWithCode(66), "main stack overflow: [0-9]+ bytes in use");
}
