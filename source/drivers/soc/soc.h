/*
 * SoC support of the application core: peripheral clocks (through the clock
 * model in soc_rcm.h), control-module locks, the CPU-to-bus address window,
 * hardware memory initialisation and fused device information.
 */
#ifndef SOC_H_
#define SOC_H_

#include <stdint.h>
#include <drivers/soc/soc_rcm.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Control-module domains of the lock calls. */
#define SOC_DOMAIN_ID_TOP_CTRL (0U)  /* control block at 0x5B020000 */
#define SOC_DOMAIN_ID_APP_RCM (1U)   /* application clock and reset module */
#define SOC_DOMAIN_ID_APP_CTRL (2U)  /* application control module */
#define SOC_DOMAIN_ID_PADCFG (3U)    /* pad configuration (pin multiplexing) */
#define SOC_DOMAIN_ID_TOP_PRCM (4U)  /* top power, reset and clock manager */

/** One entry of a program's clock-rate table (ended by moduleId 0xFFFFFFFF). */
typedef struct {
    uint32_t moduleId;  /* SOC_RcmPeripheralId */
    uint32_t clkId;     /* SOC_RcmPeripheralClockSource */
    uint64_t clkRate;   /* Hz */
} SOC_ModuleClockFrequency;

/** Gates (enable 1) or ungates (enable 0) a peripheral's clocks; returns 0. */
int32_t SOC_moduleClockEnable(uint32_t moduleId, uint32_t enable);

/** Sets a peripheral's clock source and rate (the rate taken as 32 bits). */
int32_t SOC_moduleSetClockFrequency(uint32_t moduleId, uint32_t clkId, uint64_t clkRate);

/** Starts the PLL and runs the CPU from it; returns 0. */
int32_t SOC_clocksEnable(void);

/** Ungates (enable non-zero) or gates (0) the PWM time-base clock. */
void SOC_setEpwmTbClk(uint32_t enable);

/** Unlocks a control-module domain's protected registers; an unknown domain does nothing. */
void SOC_controlModuleUnlockMMR(uint32_t domainId, uint32_t partition);

/** Locks a control-module domain again; an unknown domain does nothing. */
void SOC_controlModuleLockMMR(uint32_t domainId, uint32_t partition);

/** The address at which bus masters (the DMA controller) see a CPU-local address. */
uint64_t SOC_virtToPhy(void *virtAddr);

/** Initialises the accelerator shared RAM and the DMA controller's RAM; returns when both are done. */
void SOC_memoryInit(void);

/** The silicon revision (PG version) from the efuses. */
uint8_t SOC_getEfusePgVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* SOC_H_ */
