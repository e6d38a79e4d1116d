/*
 * Power, reset and clock manager primitives for the low-power states: wake-up
 * sources and their polarity, the sleep counter, the slow (RTC) counter, SRAM
 * retention, the resume address after deep sleep, peripheral clock gates and
 * the entries into low-power deep sleep (LPDS) and sleep, which do not return.
 *
 * No function checks its arguments beyond what is noted; no function takes a
 * lock.
 */
#ifndef PRCM_H_
#define PRCM_H_

#include <stdint.h>
#include "hw_access.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Wake-up source bits of PRCMLPDSWakeupSourceEnable and PRCMLPDSWakeupSourceDisable. */
#define PRCM_LPDS_WAKEUP_SRC_SLEEP_COUNTER (0x01U)
#define PRCM_LPDS_WAKEUP_SRC_UART (0x02U)
#define PRCM_LPDS_WAKEUP_SRC_SPI_CS (0x04U)
#define PRCM_LPDS_WAKEUP_SRC_GPIO_SYNCIO (0x08U)
#define PRCM_LPDS_WAKEUP_SRC_RTC (0x10U)
#define PRCM_LPDS_WAKEUP_SRC_FRC (0x20U)
#define PRCM_LPDS_WAKEUP_SRC_ALL (0x3FU)

/** Mode flag of PRCMSetSRAMRetention: the selection applies to LPDS. */
#define PRCM_SRAM_LPDS_RET (0x2U)

/** Clock-gate, status and reset registers of one peripheral (offsets in the application RCM). */
typedef struct {
    uint32_t ulClkGateReg;
    uint32_t ulClkGateRegMask;
    uint32_t ulClkStatReg;
    uint32_t ulClkRstReg;
    uint32_t ulClkRstRegMask;
} PRCM_PeriphRegs_t;

/** Number of entries of PRCM_PeriphRegsList. */
#define PRCM_PERIPH_REGS_COUNT (10U)

/**
 * Peripherals with a clock-gate register: CAN, SPI, QSPI, TOPSS, RTI,
 * watchdog, UART0, UART1, I2C, LIN (index 0 to 9).
 */
extern const PRCM_PeriphRegs_t PRCM_PeriphRegsList[PRCM_PERIPH_REGS_COUNT];

void PRCMLPDSWakeupSourceEnable(uint32_t mask);
void PRCMLPDSWakeupSourceDisable(uint32_t mask);

/** Wakes from LPDS on the GPIO input; the polarity is type & 1. */
void PRCMLPDSWakeUpGPIOSelect(uint32_t type);
/** Wakes from LPDS on the SYNC-IO input; the polarity is type & 1. */
void PRCMLPDSWakeUpSYNCIOSelect(uint32_t type);

/** Sets the sleep-counter end value (21 bits of ticks of the 32768 Hz clock). */
void PRCMLPDSIntervalSet(uint32_t ticks);

/** The 32768 Hz slow (RTC) counter. */
uint64_t PRCMSlowClkCtrGet(void);

/** Selects the RAM banks retained in LPDS (when ulModeFlags has PRCM_SRAM_LPDS_RET). */
void PRCMSetSRAMRetention(uint32_t ulSramColSel, uint32_t ulModeFlags);

/** Stores the address the core resumes at after LPDS, with its check nibble. */
void PRCMLPDSRestoreInfoSet(uint32_t ulProgCntr);

void PRCMSetPSCONDFTRTAOverride(Bool dftrtagood_ovrd, Bool dftrtagood_ovrd_val, Bool dftrtaon_ovrd,
                                Bool dftrtaon_ovrd_val);

/** Replaces bits 3:0 of the clock-gate register of PRCM_PeriphRegsList[ulPeripheral] by ulClkFlags. */
void PRCMPeripheralClkEnable(uint32_t ulPeripheral, uint32_t ulClkFlags);

/** Whether a peripheral is ready: always 1. */
Bool PRCMPeripheralStatusGet(uint32_t ulPeripheral);

/** Whether the radar front end is idle. */
Bool PRCMIsRdrStateIdle(void);

/* Entries into the low-power states. The device leaves the state through a
 * reset of the core, which resumes at the address of PRCMLPDSRestoreInfoSet.
 * An entry returns only when its wait for interrupt ends without a
 * power-down (an interrupt that the wait does not sleep through was pending
 * when it began); it then puts the power-mode request, SLEEPDEEP, the debug
 * domain setting, the PLL and the CPU clock back as they were. */
void PRCMLPDSEnter(void);
void PRCMLPDSEnterKeepDebugIf(void);
void PRCMSleepEnter(void);
void PRCMSleepEnterKeepDebugIf(void);

/** Waits for a debugger after a sleep request; never returns by itself. */
void PRCMMCUInit(void);

#ifdef __cplusplus
}
#endif

#endif /* PRCM_H_ */
