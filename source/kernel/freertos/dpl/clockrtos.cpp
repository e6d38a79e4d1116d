// RTOS clock: software timers on the kernel's timers (their callbacks run in
// the timer task), the tick count, time in microseconds and sleeps.
//
// Timer calls from an interrupt routine use the kernel's interrupt-safe
// commands; a command the full timer queue refuses there fails the logging
// assertion (which stops without a report in interrupt context).
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "ClockP_freertos.h"
#include "FreeRTOS.h"
#include "task.h"
#include "timers.h"

struct ClockP_Struct {
    StaticTimer_t timerObj;
    TimerHandle_t timerHndl;
    ClockP_FxnCallback callback;
    void *args;
};
static_assert(sizeof(ClockP_Struct) <= sizeof(ClockP_Object), "ClockP_Object too small");

namespace {

inline ClockP_Struct *toStruct(ClockP_Object *obj) { return reinterpret_cast<ClockP_Struct *>(obj); }

// Sends a command from an interrupt routine; a switch to the timer task
// follows the routine when it is due.
template <typename Command>
void fromIsr(Command command)
{
    BaseType_t woken = pdFALSE;
    const BaseType_t sent = command(&woken);
    DebugP_assert(sent == pdPASS);
    portYIELD_FROM_ISR(woken);
}

}  // namespace

extern "C" {

ClockP_Control gClockCtrl;

void ClockP_timerCallbackFunction(TimerHandle_t xTimer);

void ClockP_timerCallbackFunction(TimerHandle_t xTimer)
{
    auto *obj = static_cast<ClockP_Object *>(pvTimerGetTimerID(xTimer));
    if (obj != nullptr) {
        ClockP_Struct *t = toStruct(obj);
        if (t->callback != nullptr) {
            t->callback(obj, t->args);
        }
    }
}

void ClockP_Params_init(ClockP_Params *params)
{
    params->start = 0u;
    params->timeout = 0u;
    params->period = 0u;
    params->callback = nullptr;
    params->args = nullptr;
    params->name = const_cast<char *>("Clock (DPL)");
}

int32_t ClockP_construct(ClockP_Object *obj, const ClockP_Params *params)
{
    if (params->period != 0u) {
        DebugP_assert(params->timeout == params->period);
    }
    ClockP_Struct *t = toStruct(obj);
    t->callback = params->callback;
    t->args = params->args;
    t->timerHndl = xTimerCreateStatic(params->name, params->timeout, (params->period != 0u) ? pdTRUE : pdFALSE, obj,
                                      ClockP_timerCallbackFunction, &t->timerObj);
    if (t->timerHndl == nullptr) {
        return SystemP_FAILED;
    }
    if (params->start != 0u) {
        ClockP_start(obj);
    }
    return SystemP_SUCCESS;
}

void ClockP_destruct(ClockP_Object *obj)
{
    const BaseType_t sent = xTimerDelete(toStruct(obj)->timerHndl, portMAX_DELAY);
    DebugP_assert(sent == pdPASS);
}

void ClockP_start(ClockP_Object *obj)
{
    TimerHandle_t h = toStruct(obj)->timerHndl;
    if (HwiP_inISR() != 0u) {
        fromIsr([h](BaseType_t *woken) { return xTimerStartFromISR(h, woken); });
    } else {
        const BaseType_t sent = xTimerStart(h, portMAX_DELAY);
        DebugP_assert(sent == pdPASS);
    }
}

void ClockP_stop(ClockP_Object *obj)
{
    TimerHandle_t h = toStruct(obj)->timerHndl;
    if (HwiP_inISR() != 0u) {
        fromIsr([h](BaseType_t *woken) { return xTimerStopFromISR(h, woken); });
    } else {
        const BaseType_t sent = xTimerStop(h, portMAX_DELAY);
        DebugP_assert(sent == pdPASS);
    }
}

/*
 * A running timer takes the new timeout at once (the kernel's change-period,
 * which also restarts it). A stopped one keeps it for its next start and
 * stays stopped: the change-period command (which would start it) and a
 * stop are queued back to back, so that the timer task handles them
 * together.
 */
void ClockP_setTimeout(ClockP_Object *obj, uint32_t timeout)
{
    TimerHandle_t h = toStruct(obj)->timerHndl;
    const bool active = xTimerIsTimerActive(h) != pdFALSE;
    if (HwiP_inISR() != 0u) {
        fromIsr([h, timeout](BaseType_t *woken) { return xTimerChangePeriodFromISR(h, timeout, woken); });
        if (!active) {
            fromIsr([h](BaseType_t *woken) { return xTimerStopFromISR(h, woken); });
        }
    } else if (active) {
        const BaseType_t sent = xTimerChangePeriod(h, timeout, portMAX_DELAY);
        DebugP_assert(sent == pdPASS);
    } else {
        // With the scheduler suspended nothing runs between the two commands;
        // neither may wait then, so a full queue falls back to waiting sends.
        vTaskSuspendAll();
        const BaseType_t changed = xTimerChangePeriod(h, timeout, 0u);
        const BaseType_t stopped = (changed == pdPASS) ? xTimerStop(h, 0u) : pdFAIL;
        (void)xTaskResumeAll();
        BaseType_t sent = pdPASS;
        if (changed != pdPASS) {
            sent = xTimerChangePeriod(h, timeout, portMAX_DELAY);
        }
        if (stopped != pdPASS && sent == pdPASS) {
            sent = xTimerStop(h, portMAX_DELAY);
        }
        DebugP_assert(sent == pdPASS);
    }
}

uint32_t ClockP_getTimeout(ClockP_Object *obj)
{
    TimerHandle_t h = toStruct(obj)->timerHndl;
    if (xTimerIsTimerActive(h) == pdFALSE) {
        return 0u;
    }
    return xTimerGetExpiryTime(h) - xTaskGetTickCount();
}

uint32_t ClockP_isActive(ClockP_Object *obj)
{
    return (xTimerIsTimerActive(toStruct(obj)->timerHndl) != pdFALSE) ? 1u : 0u;
}

uint32_t ClockP_getTicks(void) { return xTaskGetTickCount(); }

// Never less than the time held when the tick timer last stopped for a sleep
// (ClockP_holdTime), so that the clock does not go back over a sleep.
uint64_t ClockP_getTimeUsec(void)
{
    const uint64_t usec = ClockP_tickTimeUsec(&gClockCtrl.ticks, gClockCtrl.timerBaseAddr,
                                              gClockCtrl.timerReloadCount, gClockCtrl.usecPerTick);
    const uint64_t held = gClockCtrl.heldUsec;
    return usec > held ? usec : held;
}

uint32_t ClockP_usecToTicks(uint64_t usecs)
{
    const uint32_t usecPerTick = gClockCtrl.usecPerTick;
    return (usecPerTick != 0u) ? static_cast<uint32_t>(usecs / usecPerTick) : 0u;
}

uint64_t ClockP_ticksToUsec(uint32_t ticks) { return static_cast<uint64_t>(ticks) * gClockCtrl.usecPerTick; }

/*
 * The kernel's delay. Before the scheduler has started there is no task to
 * delay (start-up code, such as a driver's initialisation, runs then): the
 * time passes busy-waiting on the porting layer's tick instead.
 */
void ClockP_sleepTicks(uint32_t ticks)
{
    if (xTaskGetSchedulerState() != taskSCHEDULER_NOT_STARTED) {
        vTaskDelay(ticks);
        return;
    }
    const uint64_t end = ClockP_getTimeUsec() + ClockP_ticksToUsec(ticks);
    while (ClockP_getTimeUsec() < end) {
    }
}

void ClockP_sleep(uint32_t sec)
{
    const uint32_t usecPerTick = gClockCtrl.usecPerTick;
    if (usecPerTick != 0u) {
        ClockP_sleepTicks(static_cast<uint32_t>((static_cast<uint64_t>(sec) * 1000000u) / usecPerTick));
    }
}

/*
 * Sleeps at least usec microseconds: whole ticks in the kernel's delay
 * (which ends no later than that many ticks from now), the rest, below one
 * tick, busy-waiting.
 */
void ClockP_usleep(uint32_t usec)
{
    const uint64_t end = ClockP_getTimeUsec() + usec;
    const uint32_t usecPerTick = gClockCtrl.usecPerTick;
    if (usecPerTick != 0u && usec >= usecPerTick) {
        ClockP_sleepTicks(usec / usecPerTick);
    }
    while (ClockP_getTimeUsec() < end) {
    }
}

}  // extern "C"
