// Tick timer of the RTOS clock: SysTick set-up, its count and the tick
// routine, which counts the porting layer's tick and hands it to the kernel.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/TimerP.h>

#include "ClockP_freertos.h"
#include "FreeRTOS.h"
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

void ClockP_init(void)
{
    DebugP_assert(gClockConfig.timerInputPreScaler != 0);
    DebugP_assert(gClockConfig.timerInputClkHz != 0);
    DebugP_assert(gClockConfig.usecPerTick != 0);
    DebugP_assert(gClockConfig.timerBaseAddr != 0);

    gClockCtrl.ticks = 0u;
    gClockCtrl.usecPerTick = gClockConfig.usecPerTick;
    gClockCtrl.timerBaseAddr = gClockConfig.timerBaseAddr;

    if (ClockP_usecToTicks(1000000u) != configTICK_RATE_HZ) {
        DebugP_logWarn("FreeRTOS configTICK_RATE_HZ (%d), does not match ClockP tick rate Hz (%d)\r\n",
                       static_cast<int>(configTICK_RATE_HZ), static_cast<int>(1000000u / gClockCtrl.usecPerTick));
    }

    TimerP_Params timerParams;
    SysTickTimerP_Params_init(&timerParams);
    timerParams.inputPreScaler = gClockConfig.timerInputPreScaler;
    timerParams.inputClkHz = gClockConfig.timerInputClkHz;
    timerParams.periodInUsec = gClockConfig.usecPerTick;
    timerParams.oneshotMode = 0u;
    timerParams.enableOverflowInt = 1u;
    SysTickTimerP_setup(&timerParams);
    gClockCtrl.timerReloadCount = SysTickTimerP_getReloadCount();

    HwiP_Params hwiParams;
    HwiP_Params_init(&hwiParams);
    hwiParams.intNum = gClockConfig.timerHwiIntNum;
    hwiParams.callback = ClockP_timerTickIsr;
    hwiParams.args = nullptr;
    (void)HwiP_construct(&gClockCtrl.timerHwiObj, &hwiParams);

    SysTickTimerP_start();
}

void ClockP_timerTickIsr(void *args)
{
    (void)args;
    gClockCtrl.ticks = gClockCtrl.ticks + 1u;
    vPortTimerTickHandler();
    ClockP_timerClearOverflowInt(gClockCtrl.timerBaseAddr);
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

}  // extern "C"
