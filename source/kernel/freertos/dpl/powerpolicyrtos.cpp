// Tickless-idle power policy of RTOS programs: when every task is blocked,
// the kernel's idle hook (vPortSuppressTicksAndSleep, with the port's hooks)
// passes the expected idle time through the power driver; the policy
// chooses the deepest low-power state that fits (LPDS, sleep, or idle with an
// RTI wake-up), lets the power driver perform it, and then advances the
// kernel's tick by the time slept, measured on the 32768 Hz slow counter.
//
// Beyond the plain decision the policy
// - checks, with interrupts masked, that no task became ready between the
//   kernel's decision and the sleep (a wake-up in that window aborts it);
// - waits for LPDS and sleep with PRIMASK set but the kernel's priority
//   ceiling (BASEPRI) lowered, so that any interrupt that becomes pending
//   after the check, the kernel-aware ones included, ends the wait before
//   the device powers down: the power driver then gives the sleep up and
//   the routine runs once the critical section is left;
// - keeps the kernel's critical section over idle too: the wake-up interrupt
//   controller ends the wait for any interrupt, which then runs once the
//   section is left;
// - limits the LPDS interval to what the sleep counter holds (21 bits, about
//   64 s): a longer idle wakes at that limit and sleeps again;
// - keeps the kernel's tick with the time slept: the part of the current
//   tick already gone when SysTick stops (and a tick that fell due but was
//   not yet taken) and the fraction of a millisecond of each measured sleep
//   are carried to the next, instead of dropped (each sleep used to lose up
//   to a millisecond), and SysTick starts a whole period after the sleep;
// - steps the porting layer's own tick count (under ClockP_getTimeUsec) with
//   the kernel's, so that both clocks go on over every sleep; after a sleep
//   of less than a whole tick in all that did not power the device down,
//   SysTick goes on from where it stopped; and the clock holds the time at
//   which SysTick stopped as its least value, so that it never goes back,
//   neither in the resume hook and the clients' notifications (before the
//   step) nor after a restart from a whole period (a sleep that powered the
//   device down or that a client refused, under a tick in all);
// - sets up what idle waits for: the RTI's clock gates and, unless the
//   program has a routine of its own there, its interrupt.
#include <drivers/power/power.h>
#include <drivers/prcm/prcm.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/TimerP.h>

#include "ClockP_freertos.h"
#include "FreeRTOS.h"
#include "cpu_m4.h"
#include "hw_access.h"
#include "task.h"

namespace {

constexpr uint32_t kRtiBase = 0x56F7F000U;
constexpr uint32_t kRtiInputClkHz = 40000000U;
// The RTI's interrupt, its clock-control register (PRCM_PeriphRegsList index,
// written under the domain's unlock) and its IPCFGCLKGATE0 field.
constexpr uint32_t kRtiIntNum = 59U;
constexpr uint32_t kRtiIntPriority = 4U;
constexpr uint32_t kRtiClkctlIndex = 4U;
constexpr uint32_t kIpcfgClkGate0 = 0x56040074U;
constexpr uint32_t kIpcfgClkGate0RtiMask = 0x001C0000U;
constexpr uint32_t kIpcfgClkGate0RtiShift = 18U;
constexpr uint64_t kSleepCounterMax = 0x1FFFFFU;

// SysTick's current value and reload, and the pending flags of its exception.
constexpr uint32_t kSystRvr = 0xE000E014U;
constexpr uint32_t kSystCvr = 0xE000E018U;
constexpr uint32_t kIcsr = 0xE000ED04U;
constexpr uint32_t kIcsrPendStSet = 1U << 26;
constexpr uint32_t kIcsrPendStClr = 1U << 25;

// Time is counted in slow-clock ticks times 1000: 2^15 of these units make
// a millisecond (one kernel tick). Units not yet given to the kernel as
// whole ticks.
constexpr uint32_t kUnitsPerMsShift = 15U;
constexpr uint64_t kUnitsPerMs = 1ULL << kUnitsPerMsShift;
uint64_t gTickCarry;

// With SysTick stopped: adds the part of the current tick already gone to
// the carry, with a whole tick for one that fell due but was not yet taken
// (its pending state does not survive LPDS, so it is counted here instead).
// Returns the units added for the part gone.
uint64_t carryTickGone()
{
    // The counter steps from the reload value down to 0, where the tick falls
    // due, and reloads on the next clock: at value v, period - v clocks have
    // gone since the last tick, and none at 0 (that tick is the pending one).
    const uint64_t period = static_cast<uint64_t>(HW_RD_REG32_RAW(kSystRvr)) + 1U;
    const uint64_t value = HW_RD_REG32_RAW(kSystCvr);
    const uint64_t gone = value == 0U ? 0U : period - value;
    const uint64_t goneUnits = (gone << kUnitsPerMsShift) / period;
    gTickCarry += goneUnits;
    if ((HW_RD_REG32_RAW(kIcsr) & kIcsrPendStSet) != 0U) {
        HW_WR_REG32_RAW(kIcsr, kIcsrPendStClr);
        gTickCarry += kUnitsPerMs;
    }
    return goneUnits;
}

// Whole milliseconds of the carry plus the slow ticks between two readings;
// what is left over stays in the carry.
uint64_t takeElapsedMs(uint64_t start, uint64_t end)
{
    gTickCarry += (end - start) * 1000U;
    const uint64_t ms = gTickCarry >> kUnitsPerMsShift;
    gTickCarry &= kUnitsPerMs - 1U;
    return ms;
}

// SysTick again, from a whole period (the part gone before the stop is in
// the carry).
void restartTick()
{
    HW_WR_REG32_RAW(kSystCvr, 0U);  // any write clears the counter
    SysTickTimerP_start();
}

// The slow counter, read until two reads lie at most one tick apart.
uint64_t slowCounter()
{
    const uint64_t t0 = PRCMSlowClkCtrGet();
    const uint64_t t1 = PRCMSlowClkCtrGet();
    const uint64_t t2 = PRCMSlowClkCtrGet();
    return (t1 - t0) <= 1U ? t1 : t2;
}

// Slow-clock ticks of an interval of sleepTimeus less the state's latency.
uint64_t sleepInterval(uint64_t sleepTimeus, uint32_t latencyUs)
{
    const uint64_t ticks = ((sleepTimeus - latencyUs) << 15) / 1000000U;
    return ticks > kSleepCounterMax ? kSleepCounterMax : ticks;
}

HwiP_Object gRtiHwiObj;

void rtiWakeIsr(void *args)
{
    (void)args;
    TimerP_clearOverflowInt(kRtiBase);
    HwiP_clearInt(kRtiIntNum);
}

// The RTI counts and its interrupt reaches the core (and so the wake-up
// interrupt controller): its clock gates opened (the source selection left as
// the program chose it), and a routine that clears its overflow when the
// program has none on its line.
void setUpRtiWakeup()
{
    SOC_controlModuleUnlockMMR(1U, 0U);
    PRCMPeripheralClkEnable(kRtiClkctlIndex, 0U);
    SOC_controlModuleLockMMR(1U, 0U);
    HW_WR_FIELD32_RAW(kIpcfgClkGate0, kIpcfgClkGate0RtiMask, kIpcfgClkGate0RtiShift, 0U);
    if (gHwiCtrl.isr[kRtiIntNum] == nullptr) {
        HwiP_Params params;
        HwiP_Params_init(&params);
        params.intNum = kRtiIntNum;
        params.callback = rtiWakeIsr;
        params.priority = kRtiIntPriority;
        (void)HwiP_construct(&gRtiHwiObj, &params);
    }
}

// LPDS or sleep with every interrupt masked by PRIMASK alone: the wait for
// interrupt ignores PRIMASK but not BASEPRI, so with the ceiling lowered an
// interrupt pending at the wait keeps the device from powering down.
int_fast16_t sleepMasked(Power_SleepState state)
{
    Cpu_disableIrq();
    const uint32_t ceiling = Cpu_getBasepri();
    Cpu_setBasepri(0U);
    const int_fast16_t status = Power_sleep(state);
    Cpu_setBasepri(ceiling);
    Cpu_enableIrq();
    return status;
}

}  // namespace

extern "C" {

uint64_t ullSleepTime;
uint64_t ullIdleTime;

void Power_initPolicy(void) {}

void Power_sleepPolicy(uint64_t sleepTimeus)
{
    Power_setLowPowModeTaken(POWER_NONE);
    taskENTER_CRITICAL();
    if ((Power_getConstraintMask() & 1U) != 0U || eTaskConfirmSleepModeStatus() == eAbortSleep) {
        taskEXIT_CRITICAL();
        return;
    }
    const uint64_t start = slowCounter();
    SysTickTimerP_stop();
    ClockP_holdTime();
    const uint32_t lpdsLatency = Power_getTransitionLatency(POWER_LPDS, Power_TOTAL_LATENCY);
    const uint32_t sleepLatency = Power_getTransitionLatency(POWER_SLEEP, Power_TOTAL_LATENCY);
    const uint32_t idleLatency = Power_getTransitionLatency(POWER_IDLE, Power_TOTAL_LATENCY);
    const uint64_t lpdsThreshold = Power_getThresholds(POWER_LPDS);
    const uint64_t sleepThreshold = Power_getThresholds(POWER_SLEEP);
    const uint64_t idleThreshold = Power_getThresholds(POWER_IDLE);

    if (sleepTimeus <= lpdsThreshold && sleepTimeus <= sleepThreshold && sleepTimeus <= idleThreshold) {
        // Too short for any state: SysTick goes on from where it stopped.
        SysTickTimerP_start();
        taskEXIT_CRITICAL();
        return;
    }
    const uint64_t goneUnits = carryTickGone();
    bool idled = false;
    // Whether SysTick still holds its count: the device was not powered down.
    bool tickKept = false;
    if (sleepTimeus > lpdsThreshold) {
        if (Power_config.enableSleepCounterWakeupLPDS) {
            PRCMLPDSIntervalSet(static_cast<uint32_t>(sleepInterval(sleepTimeus, lpdsLatency)));
        }
        if (sleepMasked(POWER_LPDS) != Power_EABORTED) {
            Power_setLowPowModeTaken(POWER_LPDS);
        } else {
            tickKept = true;
        }
    } else if (sleepTimeus > sleepThreshold) {
        PRCMLPDSIntervalSet(static_cast<uint32_t>(sleepInterval(sleepTimeus, sleepLatency)));
        PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_SLEEP_COUNTER | PRCM_LPDS_WAKEUP_SRC_RTC);
        if (sleepMasked(POWER_SLEEP) != Power_EABORTED) {
            Power_setLowPowModeTaken(POWER_SLEEP);
        } else {
            tickKept = true;
        }
    } else {
        TimerP_Params params;
        TimerP_Params_init(&params);
        params.inputPreScaler = 1U;
        params.inputClkHz = kRtiInputClkHz;
        params.periodInUsec = static_cast<uint32_t>(sleepTimeus - idleLatency);
        params.oneshotMode = 0U;
        params.enableOverflowInt = 1U;
        setUpRtiWakeup();
        TimerP_setup(kRtiBase, &params);
        (void)Power_sleep(POWER_IDLE);
        Power_setLowPowModeTaken(POWER_IDLE);
        idled = true;
        tickKept = true;
    }
    const uint64_t slept = takeElapsedMs(start, slowCounter());
    if (idled) {
        ullIdleTime = slept;
    } else {
        ullSleepTime = slept;
    }
    if (slept == 0U && tickKept) {
        // Not a whole tick in all (a sleep given up or ended at once): SysTick
        // goes on from where it stopped, with the part of the tick gone, so
        // that the porting layer's clock, which counts that part, does not go
        // back; the time slept stays in the carry.
        gTickCarry -= goneUnits;
        SysTickTimerP_start();
    } else {
        vTaskStepTick(static_cast<TickType_t>(slept));
        ClockP_stepTicks(static_cast<uint32_t>(slept));
        restartTick();
    }
    taskEXIT_CRITICAL();
}

}  // extern "C"
