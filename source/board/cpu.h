/*
 * The core's interrupt-mask, priority-mask and wait-for-interrupt
 * instructions for the low-power paths, which must not be preempted between
 * the sleep decision and the wait.
 */
#ifndef BOARD_CPU_H_
#define BOARD_CPU_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Masks interrupts (PRIMASK); returns the previous PRIMASK. */
uint32_t CPUcpsid(void);
/** Unmasks interrupts (PRIMASK); returns the previous PRIMASK. */
uint32_t CPUcpsie(void);
uint32_t CPUprimask(void);
void CPUbasepriSet(uint32_t newBasepri);
uint32_t CPUbasepriGet(void);
void CPUwfi(void);

#ifdef __cplusplus
}
#endif

#endif /* BOARD_CPU_H_ */
