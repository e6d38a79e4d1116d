// Bare-metal clock: tick, software timers, time in microseconds and sleeps,
// in the simulated device's virtual time.
#include <cstdio>
#include <vector>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/nortos/dpl/common/ClockP_nortos.h>

#include "hw_access.h"
#include "sim/machine.h"
#include "sim/testing.h"

namespace {

// The ARM SysTick control/status and reload value registers.
constexpr uint32_t kSysTickCsr = 0xE000E010u;
constexpr uint32_t kSysTickRvr = 0xE000E014u;

void startClock()
{
    HwiP_init();
    ClockP_init();
    HwiP_enable();
}

// Busy-waits for n tick interrupts. The unsigned subtraction keeps the count right when the 32-bit
// tick count wraps.
void waitTicks(uint32_t n)
{
    const uint32_t start = ClockP_getTicks();
    while (ClockP_getTicks() - start < n) {
    }
}

sim::Time now() { return sim::Machine::instance().bus().now(); }

// What each expiry saw.
struct Fire {
    ClockP_Object *obj;
    void *args;
    uint32_t tick;
    uint32_t inIsr;
};
std::vector<Fire> gFires;

// Records the tick and whether the callback ran in interrupt context.
void record(ClockP_Object *obj, void *args) { gFires.push_back({obj, args, ClockP_getTicks(), HwiP_inISR()}); }

// Wraps ClockP_construct and fails the test unless it succeeds. A non-zero start starts the timer
// at once.
void construct(ClockP_Object *obj, uint32_t timeout, uint32_t period, ClockP_FxnCallback cb, void *args,
               uint32_t start)
{
    ClockP_Params p;
    ClockP_Params_init(&p);
    p.timeout = timeout;
    p.period = period;
    p.callback = cb;
    p.args = args;
    p.start = start;
    ASSERT_EQ(ClockP_construct(obj, &p), SystemP_SUCCESS);
}

// Moves the tick count (no timer may be running).
void setTicks(uint64_t ticks)
{
    // Interrupts are masked so the tick interrupt cannot update the count while it is being
    // overwritten.
    uintptr_t key = HwiP_disable();
    gClockCtrl.ticks = ticks;
    HwiP_restore(key);
}

}  // namespace

SIM_TEST(ClockP, ParamsDefaults)
{
    // The fields are filled with non-default values first, so the checks show that init overwrites
    // each one.
    ClockP_Params p;
    p.start = 9u;
    p.timeout = 9u;
    p.period = 9u;
    p.callback = record;
    p.args = &p;
    ClockP_Params_init(&p);
    EXPECT_EQ(p.start, 0u);
    EXPECT_EQ(p.timeout, 0u);
    EXPECT_EQ(p.period, 0u);
    EXPECT_EQ(p.callback, nullptr);
    EXPECT_EQ(p.args, nullptr);
}

SIM_TEST(ClockP, InitStartsAOneMillisecondSysTick)
{
    startClock();
    // A reload of 159999 is 160000 cycles per 1 ms tick. The low three bits are the counter
    // enable, the interrupt enable and the clock source.
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickRvr), 159999u);
    EXPECT_EQ(HW_RD_REG32_RAW(kSysTickCsr) & 7u, 7u);
    // 0x100000000 - 0xFFFD8F00 = 160000, the cycles of one tick.
    EXPECT_EQ(gClockCtrl.timerReloadCount, 0xFFFD8F00u);
    EXPECT_EQ(gClockCtrl.usecPerTick, 1000u);
    const sim::Time t0 = now();
    waitTicks(10);
    const sim::Time elapsed = now() - t0;
    // Ten ticks of 1 ms each. The lower bound allows for starting partway through the first tick.
    EXPECT_GT(elapsed, sim::microseconds(9000));
    EXPECT_LE(elapsed, sim::microseconds(10010));
}

SIM_TEST(ClockP, ConversionsAndSleeps)
{
    startClock();
    // The conversion rounds down: 1999 us is 1 tick. Inputs and results wider than 32 bits are
    // kept, as 5e9 us and (2^32 - 1) ticks show.
    EXPECT_EQ(ClockP_usecToTicks(1999u), 1u);
    EXPECT_EQ(ClockP_usecToTicks(5000000000ull), 5000000u);
    EXPECT_EQ(ClockP_ticksToUsec(3u), 3000u);
    EXPECT_EQ(ClockP_ticksToUsec(0xFFFFFFFFu), 4294967295000ull);

    const uint32_t cases[] = {1u, 500u, 999u, 1000u, 2500u, 7300u};
    for (uint32_t usec : cases) {
        const uint64_t before = ClockP_getTimeUsec();
        const sim::Time t0 = now();
        ClockP_usleep(usec);
        const uint64_t slept = ClockP_getTimeUsec() - before;
        EXPECT_GE(slept, usec) << usec;
        EXPECT_LE(slept, usec + 5u) << usec;  // busy-waits the rest, so it ends promptly
        // For 1 us the bound is 0, so only the microsecond clock's check applies.
        EXPECT_GE(now() - t0, sim::microseconds(usec - 1u)) << usec;
    }
    const sim::Time t0 = now();
    ClockP_sleep(1u);  // 1000 ticks on a semaphore: between 999 and 1000 ticks
    EXPECT_GE(now() - t0, sim::milliseconds(998));
    EXPECT_LE(now() - t0, sim::milliseconds(1001));
}

SIM_TEST(ClockP, TimeNeverGoesBackAcrossTicks)
{
    startClock();
    uint64_t last = ClockP_getTimeUsec();
    uint32_t boundaries = 0;
    uint32_t tick = ClockP_getTicks();
    // Reads the time continuously across four tick boundaries; a value below the last one read
    // fails the test.
    while (boundaries < 4u) {
        const uint64_t t = ClockP_getTimeUsec();
        ASSERT_GE(t, last);
        last = t;
        if (ClockP_getTicks() != tick) {
            tick = ClockP_getTicks();
            boundaries++;
        }
    }
}

SIM_TEST(ClockP, TimeNeverGoesBackWhileTheTickInterruptIsPending)
{
    startClock();
    waitTicks(1);
    // Masked for 1.5 ms: the timer wraps once while its interrupt waits.
    uintptr_t key = HwiP_disable();
    const uint32_t ticks = ClockP_getTicks();
    const uint64_t first = ClockP_getTimeUsec();
    uint64_t last = first;
    // Spins until 1500 us have passed by ClockP_getTimeUsec, with the tick interrupt masked.
    while (last - first < 1500u) {
        const uint64_t t = ClockP_getTimeUsec();
        ASSERT_GE(t, last);
        last = t;
    }
    EXPECT_EQ(ClockP_getTicks(), ticks);  // the tick did not run...
    HwiP_restore(key);
    EXPECT_EQ(ClockP_getTicks(), ticks + 1u);  // ...until now
    EXPECT_GE(ClockP_getTimeUsec(), last);
}

SIM_TEST(ClockP, OneShotTimerFiresOnTheNextTickThenStops)
{
    startClock();
    gFires.clear();
    ClockP_Object obj;
    int cookie = 0;
    construct(&obj, 1u, 0u, record, &cookie, 0u);
    // With start 0 the timer is inactive until ClockP_start.
    EXPECT_EQ(ClockP_isActive(&obj), 0u);
    EXPECT_EQ(ClockP_getTimeout(&obj), 1u);
    const uint32_t started = ClockP_getTicks();
    ClockP_start(&obj);
    EXPECT_EQ(ClockP_isActive(&obj), 1u);
    waitTicks(5);
    ASSERT_EQ(gFires.size(), 1u);
    EXPECT_EQ(gFires[0].obj, &obj);
    EXPECT_EQ(gFires[0].args, &cookie);
    // A timeout of 1 fires on the next tick, in interrupt context.
    EXPECT_EQ(gFires[0].tick, started + 1u);
    EXPECT_NE(gFires[0].inIsr, 0u);
    EXPECT_EQ(ClockP_isActive(&obj), 0u);
    // The configured timeout is kept after the one-shot ends.
    EXPECT_EQ(ClockP_getTimeout(&obj), 1u);
}

namespace {
uint32_t gPeriodicRuns;
// Stops its own timer from within the callback on the third expiry.
void stopOnThirdRun(ClockP_Object *obj, void *args)
{
    record(obj, args);
    if (++gPeriodicRuns == 3u) {
        ClockP_stop(obj);
    }
}
}  // namespace

SIM_TEST(ClockP, PeriodicTimerFiresEveryPeriodUntilStoppedInItsCallback)
{
    startClock();
    gFires.clear();
    gPeriodicRuns = 0;
    ClockP_Object obj;
    const uint32_t started = ClockP_getTicks();
    construct(&obj, 3u, 5u, stopOnThirdRun, nullptr, 1u);
    EXPECT_EQ(ClockP_isActive(&obj), 1u);
    waitTicks(30);
    ASSERT_EQ(gFires.size(), 3u);
    // The first expiry comes after the timeout of 3, then each further one after the period of 5:
    // ticks 3, 8 and 13.
    EXPECT_EQ(gFires[0].tick - started, 3u);
    EXPECT_EQ(gFires[1].tick - started, 8u);
    EXPECT_EQ(gFires[2].tick - started, 13u);
    EXPECT_EQ(ClockP_isActive(&obj), 0u);
}

SIM_TEST(ClockP, TimersFireInExpiryOrderAndEqualExpiriesInStartOrder)
{
    startClock();
    gFires.clear();
    ClockP_Object a, b, c, d;
    int ia = 1, ib = 2, ic = 3, id = 4;
    // Waits to a tick edge so all four timers start in the same tick.
    waitTicks(1);
    construct(&a, 4u, 0u, record, &ia, 1u);
    construct(&b, 2u, 0u, record, &ib, 1u);
    construct(&c, 4u, 0u, record, &ic, 1u);
    construct(&d, 2u, 0u, record, &id, 1u);
    waitTicks(6);
    ASSERT_EQ(gFires.size(), 4u);
    EXPECT_EQ(gFires[0].args, &ib);
    EXPECT_EQ(gFires[1].args, &id);
    EXPECT_EQ(gFires[2].args, &ia);
    EXPECT_EQ(gFires[3].args, &ic);
    // b and d share an expiry and fire in the order they were started, then a and c fire 2 ticks
    // later.
    EXPECT_EQ(gFires[0].tick, gFires[1].tick);
    EXPECT_EQ(gFires[2].tick, gFires[1].tick + 2u);
}

SIM_TEST(ClockP, StopDestructAndTimeoutOfRunningAndStoppedTimers)
{
    startClock();
    gFires.clear();
    ClockP_Object obj;
    construct(&obj, 10u, 0u, record, nullptr, 0u);
    ClockP_stop(&obj);  // not running: nothing changes
    EXPECT_EQ(ClockP_isActive(&obj), 0u);
    EXPECT_EQ(ClockP_getTimeout(&obj), 10u);
    ClockP_start(&obj);
    waitTicks(3);
    // 10 - 3 ticks remain.
    EXPECT_EQ(ClockP_getTimeout(&obj), 7u);
    ClockP_setTimeout(&obj, 4u);  // takes effect at the next start
    EXPECT_EQ(ClockP_getTimeout(&obj), 7u);
    ClockP_start(&obj);  // restart of a running timer
    // Restarting applies the new timeout in full, and a stop keeps it.
    EXPECT_EQ(ClockP_getTimeout(&obj), 4u);
    ClockP_stop(&obj);
    EXPECT_EQ(ClockP_getTimeout(&obj), 4u);
    ClockP_start(&obj);
    // Destructing a running timer unlinks it, so it never fires and the list ends empty.
    ClockP_destruct(&obj);
    waitTicks(12);
    EXPECT_TRUE(gFires.empty());
    EXPECT_EQ(gClockCtrl.list, nullptr);
}

SIM_TEST(ClockP, StartWithTimeoutZeroCountsAsOneAndStallsNothing)
{
    startClock();
    gFires.clear();
    ClockP_Object zero, other;
    int iz = 0, io = 1;
    const uint32_t started = ClockP_getTicks();
    construct(&zero, 0u, 0u, record, &iz, 1u);
    construct(&other, 3u, 0u, record, &io, 1u);
    waitTicks(5);
    ASSERT_EQ(gFires.size(), 2u);
    EXPECT_EQ(gFires[0].args, &iz);
    // A timeout of 0 fires on the next tick, like 1, and the later timer still fires on time.
    EXPECT_EQ(gFires[0].tick, started + 1u);
    EXPECT_EQ(gFires[1].args, &io);
    EXPECT_EQ(gFires[1].tick, started + 3u);
}

namespace {
// Restarts itself with timeout 0 from its own callback until five expiries are recorded.
void restartWithZero(ClockP_Object *obj, void *args)
{
    record(obj, args);
    if (gFires.size() < 5u) {
        ClockP_setTimeout(obj, 0u);
        ClockP_start(obj);
    }
}
}  // namespace

SIM_TEST(ClockP, CallbackRestartingWithTimeoutZeroRunsOncePerTick)
{
    startClock();
    gFires.clear();
    ClockP_Object obj;
    construct(&obj, 2u, 0u, restartWithZero, nullptr, 1u);
    waitTicks(12);
    ASSERT_EQ(gFires.size(), 5u);
    for (size_t i = 1; i < gFires.size(); i++) {
        // Each restart fires on the tick after the previous expiry, not again within the same
        // tick.
        EXPECT_EQ(gFires[i].tick, gFires[i - 1].tick + 1u) << i;
    }
}

SIM_TEST(ClockP, TimerWhoseExpiryIsZeroAtTheWrapKeepsRunning)
{
    startClock();
    gFires.clear();
    // 0xFFFFFFFD + 3 wraps to an expiry of 0 in 32 bits.
    setTicks(0xFFFFFFFDull);
    ClockP_Object obj;
    construct(&obj, 3u, 0u, record, nullptr, 1u);
    EXPECT_EQ(ClockP_isActive(&obj), 1u);
    EXPECT_EQ(ClockP_getTimeout(&obj), 3u);
    ClockP_start(&obj);  // restarting must not link it twice
    ClockP_Object other;
    // other expires at 0xFFFFFFFE, first.
    construct(&other, 1u, 0u, record, nullptr, 1u);
    waitTicks(2);
    EXPECT_EQ(ClockP_isActive(&obj), 1u);
    waitTicks(3);
    ASSERT_EQ(gFires.size(), 2u);
    EXPECT_EQ(gFires[1].obj, &obj);
    EXPECT_EQ(gFires[1].tick, 0u);
    // The 64-bit count has carried past 2^32; its low word is what ClockP_getTicks returns.
    EXPECT_EQ(gClockCtrl.ticks, 0x100000000ull + ClockP_getTicks());
    EXPECT_EQ(ClockP_isActive(&obj), 0u);
    EXPECT_EQ(gClockCtrl.list, nullptr);
}

SIM_TEST(ClockP, TimersAcrossTheTickWrapFireInOrderAndOnTime)
{
    startClock();
    gFires.clear();
    setTicks(0xFFFFFFF0ull);
    ClockP_Object late, early, periodic;
    int il = 0, ie = 1, ip = 2;
    construct(&late, 0x20u, 0u, record, &il, 1u);  // expiry 0x10, after the wrap
    construct(&early, 5u, 0u, record, &ie, 1u);    // expiry 0xFFFFFFF5
    construct(&periodic, 7u, 7u, record, &ip, 1u); // 0xFFFFFFF7, 0xFFFFFFFE, 0x5, 0xC, 0x13
    waitTicks(0x23);
    ClockP_stop(&periodic);
    // Each entry is the index the callback recorded and the tick it fired on, in firing order.
    const uint32_t expected[][2] = {{1, 0xFFFFFFF5u}, {2, 0xFFFFFFF7u}, {2, 0xFFFFFFFEu}, {2, 0x5u},
                                    {2, 0xCu},        {0, 0x10u},       {2, 0x13u}};
    ASSERT_EQ(gFires.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < gFires.size(); i++) {
        EXPECT_EQ(*static_cast<int *>(gFires[i].args), static_cast<int>(expected[i][0])) << i;
        EXPECT_EQ(gFires[i].tick, expected[i][1]) << i;
    }
}

TEST(ClockPDeathTest, InitChecksTheConfiguration)
{
    // Runs on the simulated core. A zero tick length makes ClockP_init stop on its assertion with
    // exit code 65.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    gClockConfig.usecPerTick = 0u;
                    HwiP_init();
                    ClockP_init();
                }),
                ::testing::ExitedWithCode(65), "assertion stop: gClockConfig.usecPerTick != 0");
}
