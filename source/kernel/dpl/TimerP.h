/*
 * Hardware timers: the core's SysTick timer (SysTickTimerP_) and the
 * device's real-time-interrupt timer, RTI (TimerP_, counter block 0 and its
 * compare-0 interrupt).
 *
 * Both present their count as an up-counter that runs from the reload value
 * (getReloadCount) to 0xFFFFFFFF within one period, so that the elapsed
 * fraction of a period is computed alike for either timer. Interrupt
 * registration is the caller's.
 *
 * SysTick in one-shot mode runs one period per start and then stops by
 * itself (the driver remembers the one-shot period between set-up and
 * start); its set-up asserts that the period fits the 24-bit counter.
 */
#ifndef TIMERP_H_
#define TIMERP_H_

#include <stdint.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint32_t inputPreScaler;    /**< input prescaler; the RTI accepts only 1, SysTick ignores it */
    uint32_t inputClkHz;        /**< timer input clock in Hz */
    uint32_t periodInUsec;      /**< period in microseconds */
    uint32_t oneshotMode;       /**< non-zero: one period only (SysTick) */
    uint32_t enableOverflowInt; /**< non-zero: interrupt at the end of each period */
} TimerP_Params;

/* SysTick (architecture-defined registers at 0xE000E010). */
void SysTickTimerP_Params_init(TimerP_Params *params);
void SysTickTimerP_setup(const TimerP_Params *params);
void SysTickTimerP_start(void);
void SysTickTimerP_stop(void);
uint32_t SysTickTimerP_getCount(void);
uint32_t SysTickTimerP_getReloadCount(void);
uint32_t SysTickTimerP_isOverflowed(void);

/* RTI (first argument: the instance base address). */
void TimerP_Params_init(TimerP_Params *params);
void TimerP_setup(uint32_t baseAddr, const TimerP_Params *params);
void TimerP_start(uint32_t baseAddr);
void TimerP_stop(uint32_t baseAddr);
void TimerP_clearOverflowInt(uint32_t baseAddr);
uint32_t TimerP_isOverflowed(uint32_t baseAddr);
uint32_t TimerP_getCount(uint32_t baseAddr);
uint32_t TimerP_getReloadCount(uint32_t baseAddr);

#ifdef __cplusplus
}
#endif

#endif /* TIMERP_H_ */
