// The tick timer under both clocks (bare-metal and RTOS): the default tick
// configuration, SysTick set-up, its count and time in microseconds.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/TimerP.h>

#include "ClockP_tick.h"
#include "hw_access.h"

namespace {
constexpr uint32_t kScbIcsr = 0xE000ED04u;
constexpr uint32_t kIcsrPendStSet = 1u << 26;  // SysTick exception pending
}  // namespace

extern "C" {

/*
 * The tick every program uses (SysTick, 160 MHz, 1 ms). A program's own
 * generated configuration replaces it.
 */
__attribute__((weak)) ClockP_Config gClockConfig = {0xE000E010u, 15u, 160000000u, 1u, 1000u};

void ClockP_tickTimerStart(uint32_t *reloadCount, HwiP_Object *timerHwiObj)
{
    TimerP_Params timerParams;
    SysTickTimerP_Params_init(&timerParams);
    timerParams.inputPreScaler = gClockConfig.timerInputPreScaler;
    timerParams.inputClkHz = gClockConfig.timerInputClkHz;
    timerParams.periodInUsec = gClockConfig.usecPerTick;
    timerParams.oneshotMode = 0u;
    timerParams.enableOverflowInt = 1u;
    SysTickTimerP_setup(&timerParams);
    *reloadCount = SysTickTimerP_getReloadCount();

    HwiP_Params hwiParams;
    HwiP_Params_init(&hwiParams);
    hwiParams.intNum = gClockConfig.timerHwiIntNum;
    hwiParams.callback = ClockP_timerTickIsr;
    hwiParams.args = nullptr;
    (void)HwiP_construct(timerHwiObj, &hwiParams);

    SysTickTimerP_start();
}

uint32_t ClockP_getTimerCount(uint32_t timerBaseAddr)
{
    (void)timerBaseAddr;
    return SysTickTimerP_getCount();
}

void ClockP_timerClearOverflowInt(uint32_t timerBaseAddr)
{
    (void)timerBaseAddr;  // reading the SysTick state clears its flag: nothing to do
}

uint32_t ClockP_timerTickPending(uint32_t timerBaseAddr)
{
    (void)timerBaseAddr;
    return ((HW_RD_REG32_RAW(kScbIcsr) & kIcsrPendStSet) != 0u) ? 1u : 0u;
}

uint64_t ClockP_tickTimeUsec(const volatile uint64_t *ticks, uint32_t timerBaseAddr, uint32_t reloadCount,
                             uint32_t usecPerTick)
{
    uint64_t whole;
    uint32_t count;
    uint32_t pending;
    uint32_t pendingAfter;
    // A tick interrupt between the reads shows as a changed tick count; a
    // timer wrap between them as a changed pending state.
    do {
        whole = *ticks;
        pending = ClockP_timerTickPending(timerBaseAddr);
        count = ClockP_getTimerCount(timerBaseAddr);
        pendingAfter = ClockP_timerTickPending(timerBaseAddr);
    } while (whole != *ticks || pending != pendingAfter);

    // A wrap whose interrupt is still pending (masked, or behind an interrupt
    // of equal or higher priority) has started the next tick already.
    whole += pending;
    const uint32_t span = 0xFFFFFFFFu - reloadCount;
    // The count reads 0xFFFFFFFF at the wrap itself: that is the start of the next tick.
    const uint32_t elapsed = (count == 0xFFFFFFFFu) ? 0u : count - reloadCount;
    const uint64_t fraction = (span != 0u) ? (static_cast<uint64_t>(elapsed) * usecPerTick) / span : 0u;
    return whole * usecPerTick + fraction;
}

}  // extern "C"
