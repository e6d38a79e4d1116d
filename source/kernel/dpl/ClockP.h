/*
 * System tick and software timers.
 *
 * One hardware timer interrupts once per tick; the tick interrupt counts
 * ticks and expires the software timers, whose callbacks run in interrupt
 * context. Timeouts and periods are in ticks. Time in microseconds has
 * sub-tick resolution.
 */
#ifndef CLOCKP_H_
#define CLOCKP_H_

#include <stdint.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ClockP_OBJECT_SIZE_MAX (64U)

/** Tick timer set-up, generated per program as gClockConfig. */
typedef struct {
    uint32_t timerBaseAddr;       /**< base address of the tick timer */
    uint32_t timerHwiIntNum;      /**< its exception number */
    uint32_t timerInputClkHz;     /**< timer input clock */
    uint32_t timerInputPreScaler; /**< input prescaler */
    uint32_t usecPerTick;         /**< tick length in microseconds */
} ClockP_Config;

extern ClockP_Config gClockConfig;

typedef struct {
    SystemP_OpaqueWord rsv[SystemP_OPAQUE_WORDS(ClockP_OBJECT_SIZE_MAX)];
} ClockP_Object;

/** Called at each expiry (in interrupt context) with the timer and its argument. */
typedef void (*ClockP_FxnCallback)(ClockP_Object *obj, void *args);

typedef struct {
    uint32_t start;              /**< non-zero: start the timer at construction */
    uint32_t timeout;            /**< ticks from start to the first expiry */
    uint32_t period;             /**< ticks between later expiries; 0: one-shot */
    ClockP_FxnCallback callback; /**< may be NULL */
    void *args;                  /**< passed to the callback */
    char *name;                  /**< not used by the bare-metal clock */
} ClockP_Params;

void ClockP_init(void);
void ClockP_Params_init(ClockP_Params *params);
int32_t ClockP_construct(ClockP_Object *obj, const ClockP_Params *params);
void ClockP_destruct(ClockP_Object *obj);
void ClockP_start(ClockP_Object *obj);
void ClockP_stop(ClockP_Object *obj);
void ClockP_setTimeout(ClockP_Object *obj, uint32_t timeout);
uint32_t ClockP_getTimeout(ClockP_Object *obj);
uint32_t ClockP_isActive(ClockP_Object *obj);
uint32_t ClockP_getTicks(void);
uint64_t ClockP_getTimeUsec(void);
uint32_t ClockP_usecToTicks(uint64_t usecs);
uint64_t ClockP_ticksToUsec(uint32_t ticks);
void ClockP_sleep(uint32_t sec);
void ClockP_usleep(uint32_t usec);

/* The tick timer's hardware-dependent part. */
uint32_t ClockP_getTimerCount(uint32_t timerBaseAddr);
void ClockP_timerClearOverflowInt(uint32_t timerBaseAddr);
void ClockP_timerTickIsr(void *args);

#ifdef __cplusplus
}
#endif

#endif /* CLOCKP_H_ */
