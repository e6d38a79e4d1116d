// Hardware timer drivers (SysTick and RTI) and the RTI model they drive.
#include <utility>
#include <vector>

#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/TimerP.h>

#include "hw_access.h"
#include "sim/machine.h"
#include "sim/models/rti.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kCsr = 0xE000E010u;
constexpr uint32_t kRvr = 0xE000E014u;
constexpr uint32_t kRti = sim::rti::kBase;
constexpr uint32_t kRtiIntNum = 16u + sim::rti::kCompare0Line;  // 59

// The bus's time is brought up to the core's at every register access, so a
// register is read first.
sim::Time now()
{
    (void)HW_RD_REG32_RAW(0xE000ED04u);  // ICSR: no side effects
    return sim::Machine::instance().bus().now();
}

std::vector<sim::Time> gIsrTimes;

void sysTickIsr(void *) { gIsrTimes.push_back(sim::Machine::instance().bus().now()); }

void rtiIsr(void *)
{
    gIsrTimes.push_back(sim::Machine::instance().bus().now());
    TimerP_clearOverflowInt(kRti);
    HwiP_clearInt(kRtiIntNum);
}

// The routine runs once per period; its entry waits for the core's next
// instruction boundary, a few cycles at most.
void expectEvery(sim::Time period)
{
    const double tolerance = 100e3;  // 0.1 us in picoseconds
    for (size_t i = 1; i < gIsrTimes.size(); i++) {
        EXPECT_NEAR(static_cast<double>(gIsrTimes[i] - gIsrTimes[i - 1]), static_cast<double>(period), tolerance)
            << i;
    }
}

void registerIsr(HwiP_Object *obj, uint32_t intNum, HwiP_FxnCallback fn)
{
    HwiP_Params p;
    HwiP_Params_init(&p);
    p.intNum = intNum;
    p.callback = fn;
    ASSERT_EQ(HwiP_construct(obj, &p), SystemP_SUCCESS);
}

void waitFor(sim::Time span)
{
    const sim::Time end = now() + span;
    while (now() < end) {
    }
}

TimerP_Params sysTickParams(uint32_t hz, uint32_t usec, uint32_t oneshot)
{
    TimerP_Params p;
    SysTickTimerP_Params_init(&p);
    p.inputClkHz = hz;
    p.periodInUsec = usec;
    p.oneshotMode = oneshot;
    return p;
}

// The RTI's clock, gated out of reset, opened as a program's clock set-up
// opens it: its clock control in the clock and reset module (written under
// the domain's unlock) and its IPCFGCLKGATE0 field.
constexpr uint32_t kRtiClkctl = 0x56040034u;
constexpr uint32_t kRcmKick0 = 0x56041008u;
constexpr uint32_t kRcmKick1 = 0x5604100Cu;
constexpr uint32_t kIpcfgClkGate0 = 0x56040074u;
constexpr uint32_t kIpcfgRtiMask = 0x001C0000u;
constexpr uint32_t kIpcfgRtiShift = 18u;

void openRtiClock()
{
    HW_WR_REG32_RAW(kRcmKick0, 0x6A9F23C1u);
    HW_WR_REG32_RAW(kRcmKick1, 0xB07E4D58u);
    HW_WR_REG32_RAW(kRtiClkctl, 0u);
    HW_WR_REG32_RAW(kRcmKick0, 0u);
    HW_WR_REG32_RAW(kRcmKick1, 0u);
    HW_WR_FIELD32_RAW(kIpcfgClkGate0, kIpcfgRtiMask, kIpcfgRtiShift, 0u);
}

TimerP_Params rtiParams(uint32_t usec, uint32_t interrupt)
{
    TimerP_Params p;
    TimerP_Params_init(&p);
    p.inputClkHz = 40000000u;
    p.periodInUsec = usec;
    p.enableOverflowInt = interrupt;
    return p;
}

}  // namespace

SIM_TEST(SysTickTimerP, ParamsDefaults)
{
    TimerP_Params p;
    SysTickTimerP_Params_init(&p);
    EXPECT_EQ(p.inputPreScaler, 1u);
    EXPECT_EQ(p.inputClkHz, 200000000u);
    EXPECT_EQ(p.periodInUsec, 1000u);
    EXPECT_EQ(p.oneshotMode, 0u);
    EXPECT_EQ(p.enableOverflowInt, 1u);
}

SIM_TEST(SysTickTimerP, SetupProgramsReloadAndControlAndLeavesItStopped)
{
    HwiP_init();  // the tick interrupt stays masked
    const TimerP_Params p = sysTickParams(160000000u, 1000u, 0u);
    SysTickTimerP_setup(&p);
    EXPECT_EQ(HW_RD_REG32_RAW(kRvr), 159999u);
    EXPECT_EQ(HW_RD_REG32_RAW(kCsr), 6u);
    EXPECT_EQ(SysTickTimerP_getReloadCount(), 0xFFFD8F00u);
    SysTickTimerP_start();
    EXPECT_EQ(HW_RD_REG32_RAW(kCsr) & 7u, 7u);
    // The count runs up from the reload count.
    const uint32_t a = SysTickTimerP_getCount();
    waitFor(sim::microseconds(100));
    const uint32_t b = SysTickTimerP_getCount();
    EXPECT_GE(a, 0xFFFD8F00u);
    EXPECT_NEAR(static_cast<double>(b - a), 16000.0, 100.0);
    SysTickTimerP_stop();
    EXPECT_EQ(HW_RD_REG32_RAW(kCsr) & 1u, 0u);

    const TimerP_Params quiet = sysTickParams(160000000u, 1000u, 0u);
    TimerP_Params noInt = quiet;
    noInt.enableOverflowInt = 0u;
    SysTickTimerP_setup(&noInt);
    EXPECT_EQ(HW_RD_REG32_RAW(kCsr), 4u);
}

SIM_TEST(SysTickTimerP, OverflowFlagIsSetByAWrapAndClearedByReading)
{
    TimerP_Params p = sysTickParams(160000000u, 100u, 0u);
    p.enableOverflowInt = 0u;
    SysTickTimerP_setup(&p);
    SysTickTimerP_start();
    EXPECT_EQ(SysTickTimerP_isOverflowed(), 0u);
    waitFor(sim::microseconds(150));
    EXPECT_EQ(SysTickTimerP_isOverflowed(), 1u);
    EXPECT_EQ(SysTickTimerP_isOverflowed(), 0u);
}

SIM_TEST(SysTickTimerP, PeriodicModeInterruptsEveryPeriod)
{
    HwiP_init();
    HwiP_enable();
    gIsrTimes.clear();
    HwiP_Object obj;
    registerIsr(&obj, 15u, sysTickIsr);
    const TimerP_Params p = sysTickParams(160000000u, 500u, 0u);
    SysTickTimerP_setup(&p);
    SysTickTimerP_start();
    waitFor(sim::microseconds(2600));
    SysTickTimerP_stop();
    ASSERT_EQ(gIsrTimes.size(), 5u);
    expectEvery(sim::microseconds(500));
}

SIM_TEST(SysTickTimerP, OneShotModeInterruptsOncePerStart)
{
    HwiP_init();
    HwiP_enable();
    gIsrTimes.clear();
    HwiP_Object obj;
    registerIsr(&obj, 15u, sysTickIsr);
    const TimerP_Params p = sysTickParams(160000000u, 1000u, 1u);
    SysTickTimerP_setup(&p);
    EXPECT_EQ(HW_RD_REG32_RAW(kRvr), 0u);  // set-up writes reload 0
    EXPECT_EQ(SysTickTimerP_getReloadCount(), 0xFFFD8F00u);
    const sim::Time started = now();
    SysTickTimerP_start();
    waitFor(sim::milliseconds(5));
    ASSERT_EQ(gIsrTimes.size(), 1u);
    EXPECT_GE(gIsrTimes[0] - started, sim::microseconds(1000));
    EXPECT_LT(gIsrTimes[0] - started, sim::microseconds(1002));
    // A new start runs one more period.
    SysTickTimerP_start();
    waitFor(sim::milliseconds(5));
    EXPECT_EQ(gIsrTimes.size(), 2u);
}

TEST(SysTickTimerPDeathTest, SetupChecksThePeriod)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    const TimerP_Params p = sysTickParams(160000000u, 3u, 0u);
                    SysTickTimerP_setup(&p);
                }),
                ::testing::ExitedWithCode(65), "assertion stop: \\(1000000u % params->periodInUsec\\) == 0");
    // 200 ms at 160 MHz needs 32 million counts: more than the 24-bit counter holds.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    const TimerP_Params p = sysTickParams(160000000u, 200000u, 0u);
                    SysTickTimerP_setup(&p);
                }),
                ::testing::ExitedWithCode(65), "assertion stop: .*kMaxReload");
}

SIM_TEST(TimerP, ParamsDefaults)
{
    TimerP_Params p;
    TimerP_Params_init(&p);
    EXPECT_EQ(p.inputPreScaler, 1u);
    EXPECT_EQ(p.inputClkHz, 100000000u);
    EXPECT_EQ(p.periodInUsec, 1000u);
    EXPECT_EQ(p.oneshotMode, 0u);
    EXPECT_EQ(p.enableOverflowInt, 1u);
}

SIM_TEST(TimerP, SetupProgramsCounterBlockZeroAndTheCompareInterrupt)
{
    std::vector<sim::Access> log;
    sim::Machine::instance().bus().set_access_log(&log);
    const TimerP_Params p = rtiParams(10000000u, 0u);  // 10 s at 40 MHz
    TimerP_setup(kRti, &p);
    sim::Machine::instance().bus().set_access_log(nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const sim::Access &a : log) {
        if (a.is_write) {
            writes.emplace_back(a.addr - kRti, a.value);
        }
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x00u, 0u}, {0x88u, 1u}, {0x14u, 0u}, {0x10u, 0u}, {0x18u, 399999999u},
        {0x50u, 1u}, {0x54u, 1u}, {0x0Cu, 0u}, {0x84u, 1u},  // no interrupt: clear-enable only
    };
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(TimerP_getCount(kRti), 0xFFFFFFFEu - 399999999u);
    EXPECT_EQ(TimerP_getReloadCount(kRti), 0xFFFFFFFEu - 399999999u);

    const TimerP_Params q = rtiParams(1000u, 1u);
    TimerP_setup(kRti, &q);
    EXPECT_EQ(HW_RD_REG32_RAW(kRti + 0x80u) & 1u, 1u);
}

SIM_TEST(TimerP, PeriodicCompareInterruptEveryPeriodAtFortyMegahertz)
{
    HwiP_init();
    HwiP_enable();
    gIsrTimes.clear();
    HwiP_Object obj;
    registerIsr(&obj, kRtiIntNum, rtiIsr);
    openRtiClock();
    const TimerP_Params p = rtiParams(1000u, 1u);
    TimerP_setup(kRti, &p);
    const uint32_t reload = TimerP_getReloadCount(kRti);
    EXPECT_EQ(reload, 0xFFFFFFFEu - 39999u);
    TimerP_start(kRti);
    const sim::Time started = now();
    waitFor(sim::microseconds(250));
    const uint32_t count = TimerP_getCount(kRti);
    EXPECT_NEAR(static_cast<double>(count - reload), 10000.0, 20.0);  // a quarter period counted
    waitFor(sim::microseconds(4900));
    TimerP_stop(kRti);
    ASSERT_EQ(gIsrTimes.size(), 5u);
    EXPECT_GE(gIsrTimes[0] - started, sim::microseconds(999));
    EXPECT_LE(gIsrTimes[0] - started, sim::microseconds(1001));
    expectEvery(sim::microseconds(1000));
    // Stopped: the count holds and nothing more fires.
    const uint32_t held = TimerP_getCount(kRti);
    waitFor(sim::milliseconds(3));
    EXPECT_EQ(TimerP_getCount(kRti), held);
    EXPECT_EQ(gIsrTimes.size(), 5u);
    EXPECT_EQ(TimerP_isOverflowed(kRti), 0u);
}

SIM_TEST(TimerP, FlagWithoutInterruptIsPolledAndCleared)
{
    openRtiClock();
    const TimerP_Params p = rtiParams(100u, 0u);
    TimerP_setup(kRti, &p);
    TimerP_start(kRti);
    EXPECT_EQ(TimerP_isOverflowed(kRti), 0u);
    waitFor(sim::microseconds(110));
    EXPECT_EQ(TimerP_isOverflowed(kRti), 1u);
    TimerP_clearOverflowInt(kRti);
    EXPECT_EQ(TimerP_isOverflowed(kRti), 0u);
    EXPECT_FALSE(sim::Machine::instance().scs().is_pending(kRtiIntNum));  // its interrupt stays off
}

SIM_TEST(RtiModel, CountersLatchComparesStepAndOverflowsFlag)
{
    const uint32_t r = kRti;
    openRtiClock();
    // Block 0: 4 clocks per step (CPUC 3); compare 0 every 3 steps from FRC 2.
    HW_WR_REG32_RAW(r + 0x18u, 3u);
    HW_WR_REG32_RAW(r + 0x50u, 2u);
    HW_WR_REG32_RAW(r + 0x54u, 3u);
    // Block 1 near its wrap: CPUC 39 (1 us per step), FRC 0xFFFFFFFE; compare 3 on block 1 at 0.
    HW_WR_REG32_RAW(r + 0x38u, 39u);
    HW_WR_REG32_RAW(r + 0x30u, 0xFFFFFFFEu);
    HW_WR_REG32_RAW(r + 0x68u, 0u);
    HW_WR_REG32_RAW(r + 0x0Cu, 1u << 12);
    HW_WR_REG32_RAW(r + 0x00u, 3u);  // both blocks run
    waitFor(sim::Time{250000});  // 10 clocks: 2 steps of block 0
    const uint32_t frc0 = HW_RD_REG32_RAW(r + 0x10u);
    const uint32_t uc0 = HW_RD_REG32_RAW(r + 0x14u);
    EXPECT_GE(frc0, 2u);
    EXPECT_LE(uc0, 3u);
    waitFor(sim::microseconds(3));  // block 1 steps to 0xFFFFFFFF, 0, 1
    const uint32_t flags = HW_RD_REG32_RAW(r + 0x88u);
    EXPECT_EQ(flags & 1u, 1u);          // compare 0
    EXPECT_EQ(flags & (1u << 3), 1u << 3);  // compare 3, on block 1
    EXPECT_EQ(flags & (1u << 18), 1u << 18);  // overflow of block 1
    EXPECT_EQ(flags & (1u << 17), 0u);
    EXPECT_EQ((HW_RD_REG32_RAW(r + 0x50u) - 2u) % 3u, 0u);  // compare 0 moved on by its update value
    // The latched up-counter is the one read with the free-running counter.
    HW_WR_REG32_RAW(r + 0x00u, 0u);
    const uint32_t f = HW_RD_REG32_RAW(r + 0x10u);
    const uint32_t u = HW_RD_REG32_RAW(r + 0x14u);
    EXPECT_EQ(HW_RD_REG32_RAW(r + 0x10u), f);
    EXPECT_EQ(HW_RD_REG32_RAW(r + 0x14u), u);
    HW_WR_REG32_RAW(r + 0x88u, 0xFFFFFFFFu);
    EXPECT_EQ(HW_RD_REG32_RAW(r + 0x88u), 0u);
}

// The RTI counts only while its clock gate is open: gated (as out of reset,
// or closed again) its counters hold and no compare falls due, and it goes
// on from where it held once the gate opens.
SIM_TEST(RtiModel, GatedClockHoldsTheCountersAndRaisesNothing)
{
    const TimerP_Params p = rtiParams(100u, 1u);
    TimerP_setup(kRti, &p);
    const uint32_t reload = TimerP_getReloadCount(kRti);
    TimerP_start(kRti);
    waitFor(sim::microseconds(250));
    EXPECT_EQ(TimerP_getCount(kRti), reload);  // gated out of reset
    EXPECT_EQ(TimerP_isOverflowed(kRti), 0u);

    openRtiClock();
    waitFor(sim::microseconds(150));
    EXPECT_EQ(TimerP_isOverflowed(kRti), 1u);
    TimerP_clearOverflowInt(kRti);
    // Gated again half-way through a period (2000 of 4000 clocks counted).
    HW_WR_FIELD32_RAW(kIpcfgClkGate0, kIpcfgRtiMask, kIpcfgRtiShift, 7u);
    const uint32_t held = TimerP_getCount(kRti);
    EXPECT_NEAR(static_cast<double>(held - reload), 2000.0, 100.0);
    waitFor(sim::microseconds(300));
    EXPECT_EQ(TimerP_getCount(kRti), held);
    EXPECT_EQ(TimerP_isOverflowed(kRti), 0u);
    EXPECT_FALSE(sim::Machine::instance().scs().is_pending(kRtiIntNum));

    HW_WR_FIELD32_RAW(kIpcfgClkGate0, kIpcfgRtiMask, kIpcfgRtiShift, 0u);
    waitFor(sim::microseconds(45));
    EXPECT_EQ(TimerP_isOverflowed(kRti), 0u);
    waitFor(sim::microseconds(10));
    EXPECT_EQ(TimerP_isOverflowed(kRti), 1u);  // the rest of the period, 50 us
    TimerP_stop(kRti);
}
