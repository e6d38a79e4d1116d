/*
 * State of the RTOS clock, shared by its tick-timer part (clockrtoscore)
 * and its timer part (clockrtos). The porting layer keeps its own tick
 * count and hands each tick to the kernel (vPortTimerTickHandler); software
 * timers are the kernel's, run by its timer task. The tick timer itself is
 * the one the bare-metal clock runs on (ClockP_tick.h).
 */
#ifndef CLOCKP_FREERTOS_H_
#define CLOCKP_FREERTOS_H_

#include <stdint.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/nortos/dpl/common/ClockP_tick.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    volatile uint64_t ticks;    /**< ticks since ClockP_init (also those before the scheduler's start) */
    uint32_t usecPerTick;       /**< copy of the configuration value */
    HwiP_Object timerHwiObj;    /**< registration of the tick interrupt */
    uint32_t timerBaseAddr;     /**< copy of the configuration value */
    uint32_t timerReloadCount;  /**< the timer's up-counter value at the start of a tick */
    volatile uint64_t heldUsec; /**< the least ClockP_getTimeUsec gives: its value when the tick timer last stopped */
} ClockP_Control;

extern ClockP_Control gClockCtrl;

/** The kernel's delay of the calling task by ticks. */
void ClockP_sleepTicks(uint32_t ticks);

/**
 * Steps the porting layer's tick count by ticks that passed while the tick
 * timer was stopped (the tickless-idle policy steps the kernel's count by the
 * same ticks), so that ClockP_getTimeUsec goes on with the time slept.
 */
void ClockP_stepTicks(uint32_t ticks);

/**
 * Keeps the time at which the tick timer was just stopped for a sleep as the
 * least ClockP_getTimeUsec gives from now on: until the sleep's ticks are
 * stepped in, and while a tick timer restarted from a whole period has not
 * yet caught up with it, the clock holds there instead of going back (the
 * timer's count is lost when the device powers down).
 */
void ClockP_holdTime(void);

/** The kernel's tick, called by the porting layer's tick routine (RTOS port). */
void vPortTimerTickHandler(void);

#ifdef __cplusplus
}
#endif

#endif /* CLOCKP_FREERTOS_H_ */
