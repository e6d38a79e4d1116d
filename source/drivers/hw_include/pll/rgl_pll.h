/*
 * PLL controller of the core PLL (160 MHz).
 *
 * Writing 7 to bits 2:0 of the control register starts the PLL with the
 * configuration words; 0 stops it. Status bit 8 reads 1 while the PLL runs
 * (locked).
 */
#ifndef RGL_PLL_H_
#define RGL_PLL_H_

#include <stdint.h>

#define RGL_PLL_BASE (0x5B040000U)
#define RGL_PLL_CTRL (RGL_PLL_BASE + 0x04U)
#define RGL_PLL_CFG0 (RGL_PLL_BASE + 0x08U)
#define RGL_PLL_CFG1 (RGL_PLL_BASE + 0x0CU)
#define RGL_PLL_CFG2 (RGL_PLL_BASE + 0x10U)
#define RGL_PLL_STATUS (RGL_PLL_BASE + 0x20U)

#define RGL_PLL_CTRL_ENABLE_MASK (0x00000007U)
#define RGL_PLL_STATUS_RUNNING_MASK (0x00000100U)

#endif /* RGL_PLL_H_ */
