// Tick timer of the bare-metal clock: its set-up from the program's tick
// configuration on the shared tick timer (clocktick).
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>

#include "ClockP_nortos.h"

extern "C" {

void ClockP_init(void)
{
    DebugP_assert(gClockConfig.timerInputPreScaler != 0);
    DebugP_assert(gClockConfig.timerInputClkHz != 0);
    DebugP_assert(gClockConfig.usecPerTick != 0);
    DebugP_assert(gClockConfig.timerBaseAddr != 0);

    gClockCtrl.ticks = 0u;
    gClockCtrl.list = nullptr;
    gClockCtrl.usecPerTick = gClockConfig.usecPerTick;
    gClockCtrl.timerBaseAddr = gClockConfig.timerBaseAddr;

    ClockP_tickTimerStart(&gClockCtrl.timerReloadCount, &gClockCtrl.timerHwiObj);
}

}  // extern "C"
