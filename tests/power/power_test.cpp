// The power driver's transitions and the tickless-idle policy on the
// simulated device: idle with its gates and the wake-up interrupt, LPDS
// with the core's context kept, the kernel tick after sleeping, and the
// wake-up sources.
#include <vector>

#include <drivers/pinmux/pinmux.h>
#include <drivers/prcm/prcm.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/TimerP.h>

#include "FreeRTOS.h"
#include "cpu_m4.h"
#include "dpl_harness.h"
#include "power_test.h"
#include "semphr.h"
#include "sim/models/uart.h"
#include "sim/testing.h"
#include "task.h"

namespace {

constexpr uint32_t kBootInfo = 0x56060310U;
constexpr uint32_t kIpcfgClkGate0 = 0x56040074U;
constexpr uint32_t kIpcfgClkGate1 = 0x56040078U;
constexpr uint32_t kIpcfgClkGate2 = 0x5604007CU;
constexpr uint32_t kSpiClkctl = 0x56040014U;
constexpr uint32_t kRtiClkctl = 0x56040034U;
constexpr uint32_t kCanClkctl = 0x5604000CU;
constexpr uint32_t kWdClkctl = 0x5604003CU;
constexpr uint32_t kSmartIdle = 0x560603A8U;
constexpr uint32_t kHwaPwrReqParam = 0x5A040010U;
constexpr uint32_t kRtiBase = 0x56F7F000U;

// --- notifications and arguments ------------------------------------------

std::vector<uint_fast16_t> gEvents;
int_fast16_t gNotifyResult;

int_fast16_t recordEvent(uint_fast16_t event, uintptr_t, uintptr_t)
{
    gEvents.push_back(event);
    return gNotifyResult;
}

int_fast16_t sleepFromNotification(uint_fast16_t, uintptr_t, uintptr_t)
{
    gEvents.push_back(static_cast<uint_fast16_t>(Power_sleep(POWER_IDLE)));
    return 0;
}

SIM_TEST(PowerDriver, RefusesBadStatesAndFailedClients)
{
    gEvents.clear();
    HwiP_init();
    ASSERT_EQ(0, Power_init());
    EXPECT_EQ(-2, Power_sleep(3U));
    EXPECT_EQ(-2, Power_getDependencyCount(16U));
    EXPECT_EQ(-3, Power_registerNotify(nullptr, 1U, recordEvent, 0U));

    // A client refusing the LPDS entry: nothing is entered, the driver is ready again.
    Power_NotifyObj refusing;
    gNotifyResult = 1;
    ASSERT_EQ(0, Power_registerNotify(&refusing, PowerLPDS_ENTERING_LPDS, recordEvent, 0U));
    const uint32_t ramState = HW_RD_REG32_RAW(0x5A040464U);
    EXPECT_EQ(-1, Power_sleep(POWER_LPDS));
    EXPECT_EQ(ramState, HW_RD_REG32_RAW(0x5A040464U));
    EXPECT_EQ(static_cast<uint32_t>(Power_ACTIVE), Power_module.state);
    Power_unregisterNotify(&refusing);

    // A second transition requested from within a notification is refused as busy.
    Power_NotifyObj nested;
    gEvents.clear();
    ASSERT_EQ(0, Power_registerNotify(&nested, PowerLPDS_ENTERING_LPDS, sleepFromNotification, 0U));
    gNotifyResult = 0;
    Power_NotifyObj after;
    ASSERT_EQ(0, Power_registerNotify(&after, PowerLPDS_ENTERING_LPDS, recordEvent, 0U));
    gNotifyResult = 1;
    EXPECT_EQ(-1, Power_sleep(POWER_LPDS));
    ASSERT_EQ(2U, gEvents.size());
    EXPECT_EQ(static_cast<uint_fast16_t>(-5), gEvents[0]);
    Power_unregisterNotify(&nested);
    Power_unregisterNotify(&after);
}

// A client registered twice, or unregistered without being registered,
// leaves the other clients where they are.
std::vector<const List_Elem *> clientList()
{
    std::vector<const List_Elem *> out;
    for (List_Elem *e = List_head(&Power_module.notifyList); e != nullptr; e = List_next(e)) {
        out.push_back(e);
    }
    return out;
}

SIM_TEST(PowerDriver, RegisteringTwiceOrUnregisteringAStrangerKeepsTheList)
{
    HwiP_init();
    ASSERT_EQ(0, Power_init());
    Power_NotifyObj a, b, c;
    ASSERT_EQ(0, Power_registerNotify(&a, PowerLPDS_ENTERING_IDLE, recordEvent, 1U));
    ASSERT_EQ(0, Power_registerNotify(&b, PowerLPDS_ENTERING_IDLE, recordEvent, 2U));
    ASSERT_EQ(0, Power_registerNotify(&c, PowerLPDS_ENTERING_IDLE, recordEvent, 3U));
    const std::vector<const List_Elem *> all{&a.link, &b.link, &c.link};

    EXPECT_EQ(Power_EINVALIDINPUT, Power_registerNotify(&b, PowerLPDS_AWAKE_IDLE, recordEvent, 9U));
    EXPECT_EQ(all, clientList());
    EXPECT_EQ(PowerLPDS_ENTERING_IDLE, b.eventTypes);  // the registration stands as it was
    EXPECT_EQ(2U, b.clientArg);

    Power_NotifyObj stranger = {};
    Power_unregisterNotify(&stranger);
    EXPECT_EQ(all, clientList());
    Power_unregisterNotify(&b);
    Power_unregisterNotify(&b);
    EXPECT_EQ((std::vector<const List_Elem *>{&a.link, &c.link}), clientList());
    Power_unregisterNotify(&a);
    Power_unregisterNotify(&c);
    EXPECT_TRUE(List_empty(&Power_module.notifyList));
}

// --- idle -----------------------------------------------------------------

void rtiIsr(void *)
{
    TimerP_clearOverflowInt(kRtiBase);
    HwiP_clearInt(59U);
}

HwiP_Object gRtiHwi;

void setUpRtiWakeup(uint32_t periodUs)
{
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = 59U;
    params.callback = rtiIsr;
    params.priority = 4U;
    ASSERT_EQ(0, HwiP_construct(&gRtiHwi, &params));
    // Both of the RTI's clock gates open, as a program's clock set-up leaves
    // them: its clock control (under the domain's unlock) and its field.
    SOC_controlModuleUnlockMMR(1U, 0U);
    HW_WR_REG32_RAW(kRtiClkctl, 0U);
    SOC_controlModuleLockMMR(1U, 0U);
    HW_WR_FIELD32_RAW(kIpcfgClkGate0, 0x001C0000U, 18U, 0U);
    TimerP_Params timer;
    TimerP_Params_init(&timer);
    timer.inputClkHz = 40000000U;
    timer.periodInUsec = periodUs;
    TimerP_setup(kRtiBase, &timer);
}

SIM_TEST(PowerIdle, WakesOnTheRtiAndPutsEveryGateBack)
{
    gEvents.clear();
    HwiP_init();
    HwiP_enable();
    ASSERT_EQ(0, Power_init());
    setUpRtiWakeup(5000U);
    // Clocks the program runs: both SPIs, CAN, the watchdog, the accelerator.
    HW_WR_REG32_RAW(kIpcfgClkGate0, 0U);
    HW_WR_REG32_RAW(kIpcfgClkGate1, 0U);
    HW_WR_REG32_RAW(kIpcfgClkGate2, 0U);
    HW_WR_REG32_RAW(kSpiClkctl, 0U);
    HW_WR_REG32_RAW(kCanClkctl, 0U);
    HW_WR_REG32_RAW(kWdClkctl, 0U);
    const uint32_t hwaReq = HW_RD_REG32_RAW(kHwaPwrReqParam);

    Power_NotifyObj client;
    gNotifyResult = 0;
    ASSERT_EQ(0, Power_registerNotify(&client, PowerLPDS_ENTERING_IDLE | PowerLPDS_AWAKE_IDLE, recordEvent, 0U));
    const sim::Time before = sim::cpu::now();
    EXPECT_EQ(0, Power_sleep(POWER_IDLE));
    const sim::Time slept = sim::cpu::now() - before;
    EXPECT_GE(slept, sim::microseconds(5000));
    EXPECT_LT(slept, sim::microseconds(5200));
    EXPECT_EQ((std::vector<uint_fast16_t>{PowerLPDS_ENTERING_IDLE, PowerLPDS_AWAKE_IDLE}), gEvents);
    // Only the client remains: the driver's own idle notification is gone.
    EXPECT_EQ(&client.link, List_head(&Power_module.notifyList));
    EXPECT_EQ(nullptr, List_next(&client.link));

    EXPECT_EQ(0U, HW_RD_REG32_RAW(kIpcfgClkGate0));
    EXPECT_EQ(0U, HW_RD_REG32_RAW(kIpcfgClkGate1));
    EXPECT_EQ(0U, HW_RD_REG32_RAW(kIpcfgClkGate2));
    EXPECT_EQ(0U, HW_RD_REG32_RAW(kSpiClkctl));
    EXPECT_EQ(0U, HW_RD_REG32_RAW(kCanClkctl));
    EXPECT_EQ(0U, HW_RD_REG32_RAW(kWdClkctl));
    EXPECT_EQ(0U, HW_RD_REG32_RAW(kSmartIdle));
    EXPECT_EQ(hwaReq, HW_RD_REG32_RAW(kHwaPwrReqParam));
    EXPECT_NE(0U, HW_RD_REG32_RAW(0x5B040020U) & 0x100U);  // the PLL runs again
    Power_unregisterNotify(&client);
}

// A routine, at the default priority, for device line 20 (interrupt 36),
// which the tests raise from the simulator.
int32_t constructLine20(HwiP_Object *hwi, HwiP_FxnCallback callback)
{
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = 36U;
    params.callback = callback;
    return HwiP_construct(hwi, &params);
}

// Any interrupt ends idle, not only the RTI: here a software-raised line.
volatile uint32_t gPosted;
void postedIsr(void *) { gPosted = gPosted + 1U; }

SIM_TEST(PowerIdle, AnyInterruptEndsTheWait)
{
    HwiP_init();
    HwiP_enable();
    ASSERT_EQ(0, Power_init());
    setUpRtiWakeup(1000000U);
    HwiP_Object hwi;
    ASSERT_EQ(0, constructLine20(&hwi, postedIsr));
    gPosted = 0;
    static sim::Event raise([](void *, sim::Time) { sim::Machine::instance().scs().pulse_line(20); }, nullptr);
    sim::Machine::instance().bus().scheduler().schedule(raise, sim::cpu::now() + sim::milliseconds(2));
    const sim::Time before = sim::cpu::now();
    EXPECT_EQ(0, Power_sleep(POWER_IDLE));
    EXPECT_LT(sim::cpu::now() - before, sim::milliseconds(3));
    EXPECT_EQ(1U, gPosted);
}

// A wait with an interrupt pending does not suspend, with PRIMASK set too:
// the device does not power down, the entry puts back what it changed (a
// parked pin its settings included) and the driver reports the state as not
// entered; the interrupt runs once unmasked.
SIM_TEST(PowerDriver, PendingInterruptAbortsDeepSleepAndSleep)
{
    constexpr uint32_t kPad = 0x5A000000U + powertest::kParkedPad;
    constexpr uint32_t kWatched[] = {0x56040004U, 0x5B040004U, 0x5A040460U, 0x56040090U, 0xE000ED10U, kHwaPwrReqParam,
                                     kPad};
    constexpr uint32_t kWatchedCount = sizeof kWatched / sizeof kWatched[0];
    const Pinmux_PerCfg_t pad[2] = {{powertest::kParkedPad, 0x0C5U}, {PINMUX_END, PINMUX_END}};
    Pinmux_config(pad, 0U);  // a pin the program set up, parked over LPDS
    for (const uint_fast16_t state : {POWER_LPDS, POWER_SLEEP}) {
        HwiP_init();
        ASSERT_EQ(0, Power_init());
        HwiP_Object hwi;
        ASSERT_EQ(0, constructLine20(&hwi, postedIsr));
        PRCMLPDSIntervalSet(32768U);  // without the interrupt the device would sleep 1 s
        Power_NotifyObj client;
        gEvents.clear();
        gNotifyResult = 0;
        ASSERT_EQ(0, Power_registerNotify(&client, 0x3FU, recordEvent, 0U));
        uint32_t before[kWatchedCount];
        for (uint32_t i = 0U; i < kWatchedCount; i++) {
            before[i] = HW_RD_REG32_RAW(kWatched[i]);
        }
        powertest::gResumeHookRuns = 0;
        gPosted = 0;
        Cpu_setBasepri(0U);  // the porting layer masks below the kernel's ceiling until its scheduler runs
        Cpu_disableIrq();
        sim::Machine::instance().scs().pulse_line(20);
        const sim::Time t0 = sim::cpu::now();
        EXPECT_EQ(Power_EABORTED, Power_sleep(state)) << state;
        EXPECT_LT(sim::cpu::now() - t0, sim::microseconds(100)) << state;
        EXPECT_EQ(0U, gPosted);
        Cpu_enableIrq();
        EXPECT_EQ(1U, gPosted) << state;
        EXPECT_EQ(0U, powertest::gResumeHookRuns);
        EXPECT_EQ(1U, HW_RD_REG32_RAW(kBootInfo) & 0xFU);  // still the power-on reset
        for (uint32_t i = 0U; i < kWatchedCount; i++) {
            EXPECT_EQ(before[i], HW_RD_REG32_RAW(kWatched[i])) << std::hex << kWatched[i];
        }
        const uint_fast16_t entering = state == POWER_LPDS ? PowerLPDS_ENTERING_LPDS : PowerLPDS_ENTERING_SLEEP;
        const uint_fast16_t awake = state == POWER_LPDS ? PowerLPDS_AWAKE_LPDS : PowerLPDS_AWAKE_SLEEP;
        EXPECT_EQ((std::vector<uint_fast16_t>{entering, awake}), gEvents);
        EXPECT_EQ(static_cast<uint32_t>(Power_ACTIVE), Power_module.state);
        Power_unregisterNotify(&client);
        HwiP_destruct(&hwi);
    }
}

// LPDS resets the core: the MPU (control and regions) and the coprocessor
// access come back as they were, not as the reset or full FPU access leave
// them. The MPU is on without the default map, so only its regions grant
// access: it must get them back before it is switched on again.
SIM_TEST(PowerDriver, DeepSleepKeepsTheMpuAndCoprocessorAccess)
{
    constexpr uint32_t kCpacr = 0xE000ED88U;
    constexpr uint32_t kMpuCtrl = 0xE000ED94U;
    constexpr uint32_t kMpuRnr = 0xE000ED98U;
    constexpr uint32_t kMpuRbar = 0xE000ED9CU;
    constexpr uint32_t kMpuRasr = 0xE000EDA0U;
    constexpr uint32_t kRegions[3][2] = {
        {0x00000000U, 0x0300003FU}, {0x00400000U, 0x03030027U}, {0x50000000U, 0x13000037U}};
    HwiP_init();
    ASSERT_EQ(0, Power_init());
    for (uint32_t n = 0U; n < 3U; n++) {
        HW_WR_REG32_RAW(kMpuRnr, n);
        HW_WR_REG32_RAW(kMpuRbar, kRegions[n][0]);
        HW_WR_REG32_RAW(kMpuRasr, kRegions[n][1]);
    }
    HW_WR_REG32_RAW(kMpuCtrl, 0x1U);     // enabled, no default map: region 0 covers everything
    HW_WR_REG32_RAW(kCpacr, 0x00500000U);  // CP10 and CP11 privileged only
    PRCMLPDSIntervalSet(3277U);
    Cpu_disableIrq();
    ASSERT_EQ(0, Power_sleep(POWER_LPDS));
    Cpu_enableIrq();
    ASSERT_EQ(3U, HW_RD_REG32_RAW(kBootInfo) & 0xFU);  // it was a deep sleep
    EXPECT_EQ(0x1U, HW_RD_REG32_RAW(kMpuCtrl));
    EXPECT_EQ(0x00500000U, HW_RD_REG32_RAW(kCpacr));
    for (uint32_t n = 0U; n < 3U; n++) {
        HW_WR_REG32_RAW(kMpuRnr, n);
        EXPECT_EQ(kRegions[n][0] | n, HW_RD_REG32_RAW(kMpuRbar)) << n;
        EXPECT_EQ(kRegions[n][1], HW_RD_REG32_RAW(kMpuRasr)) << n;
    }
}

// --- LPDS through the policy, in an RTOS program --------------------------

StaticSemaphore_t gSemObj;
SemaphoreHandle_t gSem;

struct Sleep {
    TickType_t ticksBefore;
    TickType_t ticksAfter;
    sim::Time timeBefore;
    sim::Time timeAfter;
    uint64_t usecBefore;  // the porting layer's clock
    uint64_t usecAfter;
    uint32_t bootInfo;
    Power_SleepState taken;
};

void takeSem(TickType_t ticks) { (void)xSemaphoreTake(gSem, ticks); }

// Blocks for `ticks` (by default on the semaphore) with the policy on and
// reports what the tick and time did.
Sleep blockWithPolicy(TickType_t ticks, void (*block)(TickType_t) = takeSem)
{
    Sleep s;
    s.ticksBefore = xTaskGetTickCount();
    s.timeBefore = sim::cpu::now();
    s.usecBefore = ClockP_getTimeUsec();
    Power_enablePolicy();
    block(ticks);
    (void)Power_disablePolicy();
    s.taken = Power_getLowPowModeTaken();
    s.ticksAfter = xTaskGetTickCount();
    s.timeAfter = sim::cpu::now();
    s.usecAfter = ClockP_getTimeUsec();
    s.bootInfo = HW_RD_REG32_RAW(kBootInfo);
    return s;
}

// The kernel's tick count and the porting layer's microsecond clock both
// followed virtual time over the sleep, within a tick.
void expectBothClocksFollowedTime(const Sleep &s)
{
    const uint64_t us = (s.timeAfter - s.timeBefore) / sim::microseconds(1);
    const uint64_t ticks = s.ticksAfter - s.ticksBefore;
    const uint64_t ms = us / 1000U;
    EXPECT_LE(ticks > ms ? ticks - ms : ms - ticks, 1U) << ticks << " ticks in " << us << " us";
    const uint64_t clock = s.usecAfter - s.usecBefore;
    EXPECT_LE(clock > us ? clock - us : us - clock, 1000U) << clock << " us on the clock in " << us << " us";
}

void startPower()
{
    gSem = xSemaphoreCreateBinaryStatic(&gSemObj);
    powertest::gResumeAction = [] { (void)xSemaphoreGive(gSem); };
    ASSERT_EQ(0, Power_init());
}

Sleep gResult;

SIM_TEST(PowerPolicy, DeepSleepAdvancesTheTickByTheTimeSlept)
{
    rtos::runInTask([] {
        startPower();
        powertest::gResumeHookRuns = 0;
        gResult = blockWithPolicy(5000U);
    });
    EXPECT_EQ(POWER_LPDS, gResult.taken);
    EXPECT_EQ(1U, powertest::gResumeHookRuns);
    // The hook ran with the vector table back in place.
    EXPECT_NE(0U, powertest::gVtorInResumeHook);
    EXPECT_EQ(3U | (1U << 10), gResult.bootInfo);  // deep sleep, woken by the sleep counter
    const uint64_t ms = (gResult.timeAfter - gResult.timeBefore) / sim::milliseconds(1);
    EXPECT_GE(ms, 4990U);
    EXPECT_LE(ms, 5010U);
    expectBothClocksFollowedTime(gResult);
}

// A sleep on the porting layer's clock with the policy on: the whole ticks in
// the kernel's delay (here a deep sleep), the rest on the clock, which went on
// over the deep sleep, so it ends in time and not a second delay later.
SIM_TEST(PowerPolicy, SleepOnTheClockEndsInTimeOverDeepSleep)
{
    rtos::runInTask([] {
        startPower();
        powertest::gResumeAction = nullptr;
        vTaskDelay(1U);
        gResult = blockWithPolicy(4000U, [](TickType_t ticks) { ClockP_usleep(ticks * 1000U + 500U); });
    });
    EXPECT_EQ(3U, gResult.bootInfo & 0xFU);  // it was a deep sleep
    const sim::Time slept = gResult.timeAfter - gResult.timeBefore;
    EXPECT_GE(slept, sim::microseconds(4000500));
    EXPECT_LT(slept, sim::milliseconds(4002));
    expectBothClocksFollowedTime(gResult);
}

// Idle through the policy in a program that set up no RTI of its own (as the
// test does not): the policy opens the RTI's clock and takes its interrupt,
// so the wait ends on time; both clocks go on by the time idled.
uint64_t gRtiGateAtIdle;

int_fast16_t recordRtiGate(uint_fast16_t, uintptr_t, uintptr_t)
{
    gRtiGateAtIdle = sim::Machine::instance().bus().signal("clk.rti.gate").value();
    return 0;
}

SIM_TEST(PowerPolicy, IdleWakesOnTheRtiItSetsUpAndKeepsBothClocks)
{
    rtos::runInTask([] {
        startPower();
        static Power_NotifyObj client;
        gRtiGateAtIdle = 99U;
        ASSERT_EQ(0, Power_registerNotify(&client, PowerLPDS_ENTERING_IDLE, recordRtiGate, 0U));
        vTaskDelay(1U);
        gResult = blockWithPolicy(300U, [](TickType_t ticks) { ClockP_usleep(ticks * 1000U); });
        Power_unregisterNotify(&client);
    });
    EXPECT_EQ(POWER_IDLE, gResult.taken);
    EXPECT_EQ(0U, gRtiGateAtIdle);  // the RTI's clock ran through the wait
    const sim::Time slept = gResult.timeAfter - gResult.timeBefore;
    EXPECT_GE(slept, sim::milliseconds(300));
    EXPECT_LT(slept, sim::milliseconds(302));
    expectBothClocksFollowedTime(gResult);
}

SIM_TEST(PowerPolicy, UartCharacterWakesDeepSleep)
{
    static sim::Event type([](void *, sim::Time) { sim::uarts::console(1).type("x"); }, nullptr);
    sim::Machine::instance().bus().scheduler().schedule(type, sim::milliseconds(4000));
    rtos::runInTask([] {
        startPower();
        gResult = blockWithPolicy(20000U);
    });
    EXPECT_EQ(3U | (1U << 11), gResult.bootInfo);  // deep sleep, woken by the UART
    const uint64_t ms = gResult.timeAfter / sim::milliseconds(1);
    EXPECT_GE(ms, 4000U);
    EXPECT_LT(ms, 4010U);
    expectBothClocksFollowedTime(gResult);
}

// An idle time beyond what the sleep counter holds (2^21 ticks, 64 s) wakes
// at that limit and sleeps again: never at the wrapped remainder.
std::vector<sim::Time> gWakeTimes;

int_fast16_t recordLpdsWake(uint_fast16_t, uintptr_t, uintptr_t)
{
    gWakeTimes.push_back(sim::cpu::now());
    return 0;
}

SIM_TEST(PowerPolicy, LongIdleWakesAtTheSleepCounterLimit)
{
    sim::cpu::set_time_limit(sim::milliseconds(200000));
    gWakeTimes.clear();
    rtos::runInTask([] {
        startPower();
        powertest::gResumeAction = nullptr;  // the task sleeps on to its time-out
        static Power_NotifyObj client;
        ASSERT_EQ(0, Power_registerNotify(&client, PowerLPDS_AWAKE_LPDS, recordLpdsWake, 0U));
        gResult = blockWithPolicy(100000U);  // 100 s: 0x30D3A2 slow ticks, 0x10D3A2 once wrapped (33 s)
        Power_unregisterNotify(&client);
    });
    ASSERT_EQ(2U, gWakeTimes.size());
    EXPECT_GE(gWakeTimes[0] / sim::milliseconds(1), 63990U);
    EXPECT_LE(gWakeTimes[0] / sim::milliseconds(1), 64010U);
    EXPECT_GE(gResult.timeAfter / sim::milliseconds(1), 99990U);
    EXPECT_LE(gResult.timeAfter / sim::milliseconds(1), 100010U);
}

// The policy called while a task other than the idle task is ready (here
// the calling task itself) gives the sleep up: the kernel's choice to idle
// no longer holds.
SIM_TEST(PowerPolicy, ReadyTaskKeepsTheDeviceAwake)
{
    rtos::runInTask([] {
        startPower();
        const TickType_t ticks = xTaskGetTickCount();
        const sim::Time before = sim::cpu::now();
        Power_sleepPolicy(5000000U);
        gResult.timeAfter = sim::cpu::now() - before;
        gResult.ticksAfter = xTaskGetTickCount() - ticks;
        gResult.taken = Power_getLowPowModeTaken();
    });
    EXPECT_EQ(POWER_NONE, gResult.taken);
    EXPECT_LT(gResult.timeAfter, sim::microseconds(100));
    EXPECT_EQ(0U, gResult.ticksAfter);
    EXPECT_EQ(1U, HW_RD_REG32_RAW(kBootInfo) & 0xFU);  // never in deep sleep
}

// A task that sleeps every period keeps the kernel's tick with virtual time:
// the part of a tick gone when SysTick stops and the fraction of a
// millisecond of each sleep are carried, not dropped.
TickType_t gTicksElapsed;
sim::Time gTimeElapsed;
uint64_t gUsecElapsed;  // on the porting layer's clock

// Runs `sleeps` deep sleeps of 4.3 s through the policy `policy` and expects
// the kernel's tick count and the porting layer's clock to have followed
// virtual time within a tick.
void expectSleepsKeepTheTick(uint32_t sleeps, void (*policy)(uint64_t))
{
    static uint32_t gSleeps;
    static void (*gPolicy)(uint64_t);
    gSleeps = sleeps;
    gPolicy = policy;
    rtos::runInTask([] {
        startPower();
        powertest::gResumeAction = nullptr;  // each take runs to its time-out
        Power_module.policyFxn = gPolicy;
        static Power_NotifyObj client;
        gWakeTimes.clear();
        ASSERT_EQ(0, Power_registerNotify(&client, PowerLPDS_AWAKE_LPDS, recordLpdsWake, 0U));
        vTaskDelay(1U);
        const TickType_t ticks = xTaskGetTickCount();
        const sim::Time time = sim::cpu::now();
        const uint64_t usec = ClockP_getTimeUsec();
        for (uint32_t i = 0U; i < gSleeps; i++) {
            Power_enablePolicy();
            (void)xSemaphoreTake(gSem, 4300U);
            (void)Power_disablePolicy();
        }
        vTaskDelay(1U);
        gTicksElapsed = xTaskGetTickCount() - ticks;
        gTimeElapsed = sim::cpu::now() - time;
        gUsecElapsed = ClockP_getTimeUsec() - usec;
        Power_unregisterNotify(&client);
        Power_module.policyFxn = Power_sleepPolicy;
    });
    EXPECT_EQ(sleeps, gWakeTimes.size());
    const double ms = static_cast<double>(gTimeElapsed) / static_cast<double>(sim::milliseconds(1));
    EXPECT_GT(ms, sleeps * 4300.0);
    EXPECT_NEAR(ms, static_cast<double>(gTicksElapsed), 1.0);
    EXPECT_NEAR(ms, static_cast<double>(gUsecElapsed) / 1000.0, 1.0);
}

SIM_TEST(PowerPolicy, RepeatedDeepSleepsKeepTheTick)
{
    sim::cpu::set_time_limit(sim::milliseconds(100000));
    expectSleepsKeepTheTick(8U, Power_sleepPolicy);
}

// A tick that falls due as the policy stops SysTick (the counter at 0, its
// exception pending) is one tick, not two: the policy is called here at the
// moment SysTick reaches 0, with SysTick held there as the stop would hold it.
constexpr uint32_t kSystCvr = 0xE000E018U;
constexpr uint32_t kIcsr = 0xE000ED04U;
constexpr uint32_t kIcsrPendStSet = 1U << 26;
constexpr sim::Time kSysTickCycle = 6250U;  // ps

void policyAsTheTickFallsDue(uint64_t sleepTimeus)
{
    taskENTER_CRITICAL();
    SysTickTimerP_stop();
    const sim::Time due = sim::cpu::now() + HW_RD_REG32_RAW(kSystCvr) * kSysTickCycle;
    while (sim::cpu::now() < due) {
        (void)HW_RD_REG32_RAW(kSystCvr);
    }
    HW_WR_REG32_RAW(kSystCvr, 0U);
    HW_WR_REG32_RAW(kIcsr, kIcsrPendStSet);
    Power_sleepPolicy(sleepTimeus);
    taskEXIT_CRITICAL();
}

SIM_TEST(PowerPolicy, TickDueAtTheStopCountsOnce)
{
    sim::cpu::set_time_limit(sim::milliseconds(40000));
    expectSleepsKeepTheTick(4U, policyAsTheTickFallsDue);
}

// An interrupt that becomes pending while the policy prepares the deep sleep
// (after the kernel's check, before the wait) is not lost: the sleep is
// given up and the routine runs. Swept over the offset of the interrupt from
// a tick, in steps of 12.5 ns, until an interrupt comes while the device is
// powered down (its interrupt controller then has no line enabled).
constexpr uint32_t kSweepMaxSteps = 4000U;
constexpr sim::Time kSweepStep = 12500U;  // ps
uint32_t gSweepTries;
uint32_t gLostWakeUps;
bool gRaisedAsleep;

void giveFromIsr(void *)
{
    BaseType_t woken = pdFALSE;
    (void)xSemaphoreGiveFromISR(gSem, &woken);
    portYIELD_FROM_ISR(woken);
}

SIM_TEST(PowerPolicy, InterruptWhileEnteringDeepSleepIsNotLost)
{
    sim::cpu::set_time_limit(sim::milliseconds(20000000));
    rtos::runInTask([] {
        startPower();
        powertest::gResumeAction = nullptr;
        HwiP_Object hwi;
        ASSERT_EQ(0, constructLine20(&hwi, giveFromIsr));
        static sim::Event raise(
            [](void *, sim::Time) {
                sim::SystemControl &scs = sim::Machine::instance().scs();
                gRaisedAsleep = !scs.is_enabled_line(20);
                scs.pulse_line(20);
            },
            nullptr);
        gLostWakeUps = 0U;
        gRaisedAsleep = false;
        for (gSweepTries = 0U; gSweepTries < kSweepMaxSteps && !gRaisedAsleep; gSweepTries++) {
            vTaskDelay(1U);  // each try starts just after a tick
            const sim::Time at = sim::cpu::now() + gSweepTries * kSweepStep;
            sim::Machine::instance().bus().scheduler().schedule(raise, at);
            Power_enablePolicy();
            const BaseType_t got = xSemaphoreTake(gSem, 4000U);
            (void)Power_disablePolicy();
            if (!gRaisedAsleep && (got != pdTRUE || sim::cpu::now() - at > sim::milliseconds(1))) {
                gLostWakeUps++;
            }
        }
        HwiP_destruct(&hwi);
    });
    // The sweep went all the way into the deep sleep.
    EXPECT_TRUE(gRaisedAsleep) << gSweepTries;
    EXPECT_EQ(0U, gLostWakeUps) << "of " << gSweepTries << " offsets";
}


// A deep sleep given up at once late in a tick (an interrupt comes as a
// client prepares it): the porting layer's clock does not go back from what
// it read while the policy prepared the sleep.
uint64_t gUsecAtEntry;

int_fast16_t raiseAtEntry(uint_fast16_t, uintptr_t, uintptr_t)
{
    gUsecAtEntry = ClockP_getTimeUsec();
    sim::Machine::instance().scs().pulse_line(20);
    return 0;
}

SIM_TEST(PowerPolicy, ClockDoesNotGoBackOverASleepGivenUp)
{
    rtos::runInTask([] {
        startPower();
        powertest::gResumeAction = nullptr;
        HwiP_Object hwi;
        ASSERT_EQ(0, constructLine20(&hwi, giveFromIsr));
        static Power_NotifyObj client;
        ASSERT_EQ(0, Power_registerNotify(&client, PowerLPDS_ENTERING_LPDS, raiseAtEntry, 0U));
        vTaskDelay(1U);
        ClockP_usleep(900U);  // late in the tick
        gResult = blockWithPolicy(4000U);
        Power_unregisterNotify(&client);
        HwiP_destruct(&hwi);
    });
    EXPECT_EQ(1U, gResult.bootInfo & 0xFU);  // never in deep sleep
    EXPECT_LT(gResult.timeAfter - gResult.timeBefore, sim::milliseconds(1));
    EXPECT_GE(gUsecAtEntry, gResult.usecBefore);
    EXPECT_GE(gResult.usecAfter, gUsecAtEntry);
    expectBothClocksFollowedTime(gResult);
}

// The porting layer's clock never goes back over a deep sleep, whatever reads
// it on the way (a client as the sleep is entered, the resume hook, a client
// awake again), and follows virtual time within a tick after it. Swept over
// the point in the tick where the sleep starts and over how it ends: woken by
// a UART character soon after (under a tick in all, or a little more), or
// refused by a client of the entering event. (The kernel's tick, which may
// catch up with a tick it lagged by before, is not what is checked here.)
struct ClockTrace {
    Sleep sleep;
    std::vector<uint64_t> reads;  // before, in the hooks and clients, after
};
std::vector<ClockTrace> gTraces;
std::vector<uint64_t> gReads;
int_fast16_t gRefuse;

void readClock() { gReads.push_back(ClockP_getTimeUsec()); }

int_fast16_t readAtEntry(uint_fast16_t, uintptr_t, uintptr_t)
{
    readClock();
    if (gRefuse != 0) {
        sim::Machine::instance().scs().pulse_line(20);  // ends the task's wait
    }
    return gRefuse;
}

int_fast16_t readWhenAwake(uint_fast16_t, uintptr_t, uintptr_t)
{
    readClock();
    return 0;
}

SIM_TEST(PowerPolicy, ClockNeverGoesBackOverADeepSleep)
{
    sim::cpu::set_time_limit(sim::milliseconds(1000));
    gTraces.clear();
    rtos::runInTask([] {
        startPower();
        powertest::gResumeAction = [] {
            readClock();
            (void)xSemaphoreGive(gSem);
        };
        HwiP_Object hwi;
        ASSERT_EQ(0, constructLine20(&hwi, giveFromIsr));
        static Power_NotifyObj entering;
        static Power_NotifyObj awake;
        ASSERT_EQ(0, Power_registerNotify(&entering, PowerLPDS_ENTERING_LPDS, readAtEntry, 0U));
        ASSERT_EQ(0, Power_registerNotify(&awake, PowerLPDS_AWAKE_LPDS, readWhenAwake, 0U));
        static sim::Event type([](void *, sim::Time) { sim::uarts::console(1).type("x"); }, nullptr);
        constexpr uint32_t kRefused = 0U;
        for (const uint32_t offsetUs : {0U, 250U, 500U, 750U, 950U}) {
            for (const uint32_t wakeUs : {kRefused, 100U, 400U, 800U, 1600U}) {
                vTaskDelay(1U);
                ClockP_usleep(offsetUs);
                gRefuse = wakeUs == kRefused ? 1 : 0;
                if (wakeUs != kRefused) {
                    sim::Machine::instance().bus().scheduler().schedule(type,
                                                                        sim::cpu::now() + sim::microseconds(wakeUs));
                }
                gReads.clear();
                const Sleep s = blockWithPolicy(4000U);
                gReads.insert(gReads.begin(), s.usecBefore);
                gReads.push_back(s.usecAfter);
                gTraces.push_back({s, gReads});
            }
        }
        Power_unregisterNotify(&awake);
        Power_unregisterNotify(&entering);
        HwiP_destruct(&hwi);
    });
    ASSERT_EQ(25U, gTraces.size());
    for (size_t i = 0U; i < gTraces.size(); i++) {
        const ClockTrace &t = gTraces[i];
        const bool refused = i % 5U == 0U;
        // Refused: read before, at entry, after. Powered down: before, at
        // entry, in the resume hook, awake, after.
        EXPECT_EQ(refused ? 3U : 5U, t.reads.size()) << i;
        for (size_t r = 1U; r < t.reads.size(); r++) {
            EXPECT_GE(t.reads[r], t.reads[r - 1U]) << "sleep " << i << ", read " << r;
        }
        const uint64_t us = (t.sleep.timeAfter - t.sleep.timeBefore) / sim::microseconds(1);
        const uint64_t clock = t.sleep.usecAfter - t.sleep.usecBefore;
        EXPECT_LE(clock > us ? clock - us : us - clock, 1000U) << "sleep " << i << ": " << clock << " us in " << us;
    }
}

// A client of the entering event that uses the kernel's critical section
// (as kernel calls do) leaves the kernel's priority ceiling raised when it
// ends, the policy's own section being still open: an interrupt that comes
// meanwhile still gives the deep sleep up and runs.
sim::Time gClientRaisedAt;

int_fast16_t raiseInCriticalSection(uint_fast16_t, uintptr_t, uintptr_t)
{
    taskENTER_CRITICAL();
    if (gClientRaisedAt == 0U) {
        gClientRaisedAt = sim::cpu::now();
        sim::Machine::instance().scs().pulse_line(20);
    }
    taskEXIT_CRITICAL();
    return 0;
}

BaseType_t gGot;

SIM_TEST(PowerPolicy, InterruptDuringAClientsCriticalSectionIsNotLost)
{
    rtos::runInTask([] {
        startPower();
        powertest::gResumeAction = nullptr;
        HwiP_Object hwi;
        ASSERT_EQ(0, constructLine20(&hwi, giveFromIsr));
        static Power_NotifyObj client;
        ASSERT_EQ(0, Power_registerNotify(&client, PowerLPDS_ENTERING_LPDS, raiseInCriticalSection, 0U));
        gClientRaisedAt = 0U;
        vTaskDelay(1U);
        Power_enablePolicy();
        gGot = xSemaphoreTake(gSem, 4000U);
        (void)Power_disablePolicy();
        gTimeElapsed = sim::cpu::now() - gClientRaisedAt;
        Power_unregisterNotify(&client);
        HwiP_destruct(&hwi);
    });
    ASSERT_NE(0U, gClientRaisedAt);
    EXPECT_EQ(pdTRUE, gGot);
    EXPECT_LT(gTimeElapsed, sim::milliseconds(1));
    EXPECT_EQ(1U, HW_RD_REG32_RAW(kBootInfo) & 0xFU);  // never in deep sleep
}

}  // namespace
