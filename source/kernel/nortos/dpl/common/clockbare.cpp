// Bare-metal clock: the tick count, software timers expired by the tick
// interrupt, time in microseconds and sleeps.
//
// Running timers form a list ordered by their distance from the current tick
// (expiry minus now, unsigned), so the order holds across the wrap of the
// 32-bit expiry. A timer's running state is kept apart from its expiry,
// which may be any value, 0 included. A start with timeout 0 counts as 1:
// an expiry equal to the current tick would never be reached again.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#include "ClockP_nortos.h"

struct ClockP_Struct {
    ClockP_FxnCallback callback;
    void *args;
    uint32_t startTimeout;  // ticks from a start to the first expiry
    uint32_t timeout;       // expiry: low 32 bits of the tick count
    uint32_t period;        // 0: one-shot
    uint32_t running;       // 1 while in the list
    ClockP_Struct *next;
};
static_assert(sizeof(ClockP_Struct) <= sizeof(ClockP_Object), "ClockP_Object too small");

namespace {

inline ClockP_Struct *toStruct(ClockP_Object *obj) { return reinterpret_cast<ClockP_Struct *>(obj); }

inline uint32_t now32() { return static_cast<uint32_t>(gClockCtrl.ticks); }

// Caller holds the critical section or runs in the tick interrupt.
void insert(ClockP_Struct *t)
{
    const uint32_t now = now32();
    const uint32_t distance = t->timeout - now;
    ClockP_Struct **link = &gClockCtrl.list;
    while (*link != nullptr && ((*link)->timeout - now) <= distance) {
        link = &(*link)->next;
    }
    t->next = *link;
    *link = t;
    t->running = 1u;
}

// Takes t out of the list; false when it is not in it.
bool unlink(ClockP_Struct *t)
{
    for (ClockP_Struct **link = &gClockCtrl.list; *link != nullptr; link = &(*link)->next) {
        if (*link == t) {
            *link = t->next;
            return true;
        }
    }
    return false;
}

// Sleeps n ticks on a semaphore that nothing posts: between n - 1 and n ticks.
void sleepTicks(uint32_t n)
{
    if (n != 0u) {
        SemaphoreP_Object sem;
        (void)SemaphoreP_constructBinary(&sem, 0u);
        (void)SemaphoreP_pend(&sem, n);
        SemaphoreP_destruct(&sem);
    }
}

}  // namespace

extern "C" {

ClockP_Control gClockCtrl;

void ClockP_Params_init(ClockP_Params *params)
{
    params->start = 0u;
    params->timeout = 0u;
    params->period = 0u;
    params->callback = nullptr;
    params->args = nullptr;
}

int32_t ClockP_construct(ClockP_Object *obj, const ClockP_Params *params)
{
    ClockP_Struct *t = toStruct(obj);
    t->callback = params->callback;
    t->args = params->args;
    t->period = params->period;
    t->startTimeout = params->timeout;
    t->timeout = 0u;
    t->running = 0u;
    t->next = nullptr;
    if (params->start != 0u) {
        ClockP_start(obj);
    }
    return SystemP_SUCCESS;
}

void ClockP_destruct(ClockP_Object *obj)
{
    ClockP_Struct *t = toStruct(obj);
    uintptr_t key = HwiP_disable();
    if (unlink(t)) {
        t->running = 0u;
    }
    HwiP_restore(key);
}

void ClockP_start(ClockP_Object *obj)
{
    ClockP_Struct *t = toStruct(obj);
    uintptr_t key = HwiP_disable();
    if (t->running != 0u) {
        (void)unlink(t);
    }
    t->timeout = now32() + ((t->startTimeout != 0u) ? t->startTimeout : 1u);
    insert(t);
    HwiP_restore(key);
}

void ClockP_stop(ClockP_Object *obj)
{
    ClockP_Struct *t = toStruct(obj);
    uintptr_t key = HwiP_disable();
    if (t->running != 0u && unlink(t)) {
        t->next = nullptr;
        t->timeout = 0u;
        t->running = 0u;
    }
    HwiP_restore(key);
}

void ClockP_setTimeout(ClockP_Object *obj, uint32_t timeout) { toStruct(obj)->startTimeout = timeout; }

uint32_t ClockP_getTimeout(ClockP_Object *obj)
{
    const ClockP_Struct *t = toStruct(obj);
    uintptr_t key = HwiP_disable();
    const uint32_t remaining = (t->running != 0u) ? t->timeout - now32() : t->startTimeout;
    HwiP_restore(key);
    return remaining;
}

uint32_t ClockP_isActive(ClockP_Object *obj) { return toStruct(obj)->running; }

uint32_t ClockP_getTicks(void) { return now32(); }

uint64_t ClockP_getTimeUsec(void)
{
    return ClockP_tickTimeUsec(&gClockCtrl.ticks, gClockCtrl.timerBaseAddr, gClockCtrl.timerReloadCount,
                               gClockCtrl.usecPerTick);
}

uint32_t ClockP_usecToTicks(uint64_t usecs)
{
    const uint32_t usecPerTick = gClockCtrl.usecPerTick;
    return (usecPerTick != 0u) ? static_cast<uint32_t>(usecs / usecPerTick) : 0u;
}

uint64_t ClockP_ticksToUsec(uint32_t ticks) { return static_cast<uint64_t>(ticks) * gClockCtrl.usecPerTick; }

void ClockP_sleep(uint32_t sec)
{
    const uint32_t usecPerTick = gClockCtrl.usecPerTick;
    if (usecPerTick != 0u) {
        sleepTicks(static_cast<uint32_t>((static_cast<uint64_t>(sec) * 1000000u) / usecPerTick));
    }
}

void ClockP_usleep(uint32_t usec)
{
    const uint64_t end = ClockP_getTimeUsec() + usec;
    const uint32_t usecPerTick = gClockCtrl.usecPerTick;
    if (usecPerTick != 0u && usec >= usecPerTick) {
        sleepTicks(usec / usecPerTick);
    }
    while (ClockP_getTimeUsec() < end) {
    }
}

void ClockP_timerTickIsr(void *args)
{
    (void)args;
    gClockCtrl.ticks = gClockCtrl.ticks + 1u;
    const uint32_t now = now32();
    while (gClockCtrl.list != nullptr && gClockCtrl.list->timeout == now) {
        ClockP_Struct *t = gClockCtrl.list;
        gClockCtrl.list = t->next;
        t->next = nullptr;
        t->timeout = 0u;
        t->running = 0u;
        if (t->period != 0u) {
            t->timeout = now + t->period;
            insert(t);
        }
        if (t->callback != nullptr) {
            t->callback(reinterpret_cast<ClockP_Object *>(t), t->args);
        }
    }
    ClockP_timerClearOverflowInt(gClockCtrl.timerBaseAddr);
}

}  // extern "C"
