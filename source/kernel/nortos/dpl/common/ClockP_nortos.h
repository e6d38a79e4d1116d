/*
 * State of the bare-metal clock, shared by its tick-timer part
 * (clockbarecore) and its tick and software-timer part (clockbare).
 */
#ifndef CLOCKP_NORTOS_H_
#define CLOCKP_NORTOS_H_

#include <stdint.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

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

/** 1 while the tick timer's interrupt is pending (a tick has passed that the count does not hold yet). */
uint32_t ClockP_timerTickPending(uint32_t timerBaseAddr);

#ifdef __cplusplus
}
#endif

#endif /* CLOCKP_NORTOS_H_ */
