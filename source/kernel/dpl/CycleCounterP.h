/*
 * Cycle counter for benchmarking: the device's free-running 32-bit frame
 * timer, counting the 40 MHz crystal.
 */
#ifndef CYCLECOUNTERP_H_
#define CYCLECOUNTERP_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** The current count (wraps at 2^32, about every 107 s). */
uint32_t CycleCounterP_getCount32(void);
/** Restarts the count from 0. */
void CycleCounterP_reset(void);

#ifdef __cplusplus
}
#endif

#endif /* CYCLECOUNTERP_H_ */
