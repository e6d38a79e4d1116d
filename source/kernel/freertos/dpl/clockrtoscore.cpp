// Tick timer of the RTOS clock: its set-up on the shared tick timer
// (clocktick) and the tick routine, which counts the porting layer's tick and
// hands it to the kernel.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>

#include "ClockP_freertos.h"
#include "FreeRTOS.h"
#include "cpu_m4.h"

extern "C" {

void ClockP_init(void)
{
    DebugP_assert(gClockConfig.timerInputPreScaler != 0);
    DebugP_assert(gClockConfig.timerInputClkHz != 0);
    DebugP_assert(gClockConfig.usecPerTick != 0);
    DebugP_assert(gClockConfig.timerBaseAddr != 0);

    gClockCtrl.ticks = 0u;
    gClockCtrl.heldUsec = 0u;
    gClockCtrl.usecPerTick = gClockConfig.usecPerTick;
    gClockCtrl.timerBaseAddr = gClockConfig.timerBaseAddr;

    if (ClockP_usecToTicks(1000000u) != configTICK_RATE_HZ) {
        DebugP_logWarn("FreeRTOS configTICK_RATE_HZ (%d), does not match ClockP tick rate Hz (%d)\r\n",
                       static_cast<int>(configTICK_RATE_HZ), static_cast<int>(1000000u / gClockCtrl.usecPerTick));
    }

    ClockP_tickTimerStart(&gClockCtrl.timerReloadCount, &gClockCtrl.timerHwiObj);
}

// Called with the tick timer stopped and the kernel's critical section held,
// so that the tick routine cannot change the count meanwhile.
void ClockP_stepTicks(uint32_t ticks) { gClockCtrl.ticks = gClockCtrl.ticks + ticks; }

// Written with every interrupt masked (PRIMASK: routines above the kernel's
// ceiling read the clock too), so that no routine reads half of it.
void ClockP_holdTime(void)
{
    const uint64_t now = ClockP_getTimeUsec();
    const uint32_t primask = Cpu_getPrimask();
    Cpu_disableIrq();
    gClockCtrl.heldUsec = now;
    if (primask == 0U) {
        Cpu_enableIrq();
    }
}

void ClockP_timerTickIsr(void *args)
{
    (void)args;
    gClockCtrl.ticks = gClockCtrl.ticks + 1u;
    vPortTimerTickHandler();
    ClockP_timerClearOverflowInt(gClockCtrl.timerBaseAddr);
}

}  // extern "C"
