/*
 * State of the bare-metal clock, shared by its tick-timer part
 * (clockbarecore) and its tick and software-timer part (clockbare), both on
 * the tick timer shared with the RTOS clock (ClockP_tick.h).
 */
#ifndef CLOCKP_NORTOS_H_
#define CLOCKP_NORTOS_H_

#include <stdint.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

#include "ClockP_tick.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ClockP_Struct;

typedef struct {
    volatile uint64_t ticks;     /**< ticks since ClockP_init */
    struct ClockP_Struct *list;  /**< head of the running timers, soonest expiry first */
    uint32_t usecPerTick;        /**< copy of the configuration value */
    HwiP_Object timerHwiObj;     /**< registration of the tick interrupt */
    uint32_t timerBaseAddr;      /**< copy of the configuration value */
    uint32_t timerReloadCount;   /**< the timer's up-counter value at the start of a tick */
} ClockP_Control;

extern ClockP_Control gClockCtrl;

#ifdef __cplusplus
}
#endif

#endif /* CLOCKP_NORTOS_H_ */
