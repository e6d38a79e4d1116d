/*
 * The tick timer under both clocks, bare-metal (clockbare, clockbarecore)
 * and RTOS (clockrtos, clockrtoscore): SysTick set up from gClockConfig, its
 * count, and time in microseconds from a tick count. Each clock keeps its
 * own state (its gClockCtrl) and passes these routines what they need.
 */
#ifndef CLOCKP_TICK_H_
#define CLOCKP_TICK_H_

#include <stdint.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

#ifdef __cplusplus
extern "C" {
#endif

/** 1 while the tick timer's interrupt is pending (a tick has passed that the count does not hold yet). */
uint32_t ClockP_timerTickPending(uint32_t timerBaseAddr);

/**
 * Sets SysTick up from gClockConfig (periodic, overflow interrupt on), stores
 * its reload count in *reloadCount, registers ClockP_timerTickIsr in
 * *timerHwiObj and starts the timer.
 */
void ClockP_tickTimerStart(uint32_t *reloadCount, HwiP_Object *timerHwiObj);

/**
 * Microseconds since the tick count started: *ticks whole ticks of usecPerTick
 * (the count the tick routine advances) plus the part of the current tick the
 * timer at timerBaseAddr has run, which starts each tick at reloadCount.
 */
uint64_t ClockP_tickTimeUsec(const volatile uint64_t *ticks, uint32_t timerBaseAddr, uint32_t reloadCount,
                             uint32_t usecPerTick);

#ifdef __cplusplus
}
#endif

#endif /* CLOCKP_TICK_H_ */
