/*
 * Clock model of the application core: which clock feeds each peripheral, its
 * divider and gates, the PLL and the CPU clock, and the hardware
 * initialisation of the accelerator shared RAM and the DMA controller's RAM.
 *
 * All functions run in the caller's context, take no lock and keep no state
 * of their own beyond constant tables.
 */
#ifndef SOC_RCM_H_
#define SOC_RCM_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Peripherals of the clock model. */
typedef enum {
    SOC_RcmPeripheralId_APPSS_MCAN = 0,
    SOC_RcmPeripheralId_APPSS_LIN = 1,
    SOC_RcmPeripheralId_APPSS_QSPI = 2,
    SOC_RcmPeripheralId_APPSS_RTI = 3,
    SOC_RcmPeripheralId_APPSS_WDT = 4,
    SOC_RcmPeripheralId_APPSS_MCSPIA = 5,
    SOC_RcmPeripheralId_APPSS_MCSPIB = 6,
    SOC_RcmPeripheralId_APPSS_I2C = 7,
    SOC_RcmPeripheralId_APPSS_UART0 = 8,
    SOC_RcmPeripheralId_APPSS_UART1 = 9,
    SOC_RcmPeripheralId_APPSS_ESM = 10,
    SOC_RcmPeripheralId_APPSS_EDMA = 11,
    SOC_RcmPeripheralId_APPSS_CRC = 12,
    SOC_RcmPeripheralId_APPSS_PWM = 13,
    SOC_RcmPeripheralId_APPSS_GIO = 14,
    SOC_RcmPeripheralId_HWASS = 15,
    SOC_RcmPeripheralId_MAX_VALUE = 0xFFFFFFFFU
} SOC_RcmPeripheralId;

/** Clock sources a peripheral can be fed from. */
typedef enum {
    SOC_RcmPeripheralClockSource_OSC_CLK = 0,
    SOC_RcmPeripheralClockSource_SLOW_CLK = 1,
    SOC_RcmPeripheralClockSource_MDLL_CLK = 2,
    SOC_RcmPeripheralClockSource_FAST_CLK = 3,
    SOC_RcmPeripheralClockSource_XREF_IN_CLK = 4,
    SOC_RcmPeripheralClockSource_OSC_CLKX2 = 5,
    SOC_RcmPeripheralClockSource_RC_CLK_10M = 6,
    SOC_RcmPeripheralClockSource_RCCLK32K = 7,
    SOC_RcmPeripheralClockSource_MAX_VALUE = 0xFFFFFFFFU
} SOC_RcmPeripheralClockSource;

/** Gate request: 0 lets the clock run, 1 gates it (passed as an 8-bit value). */
typedef uint8_t SOC_RcmPeripheralClockGate;
#define SOC_RcmPeripheralClockGateEnable ((SOC_RcmPeripheralClockGate)0U)
#define SOC_RcmPeripheralClockGateDisable ((SOC_RcmPeripheralClockGate)1U)

/** Source-select codes of the CPU clock (bits 15:4 of APP_CPU_CLKCTL). */
typedef enum {
    SOC_rcmM4ClockSrc_OSC_CLK = 0x000,
    SOC_rcmM4ClockSrc_SLOW_CLK = 0x111,
    SOC_rcmM4ClockSrc_MDLL_CLK = 0x222,
    SOC_rcmM4ClockSrc_FAST_CLK = 0x333
} SOC_rcmM4ClockSrc;

/** Causes of the last reset. */
typedef enum {
    SOC_RcmResetCause_POWER_CAUSE_CLEAR = 0,
    SOC_RcmResetCause_POWER_ON_RESET = 1,
    SOC_RcmResetCause_WARM_RESET = 2,
    SOC_RcmResetCause_STC_RESET = 4,
    SOC_RcmResetCause_CPU_ONLY_RESET = 16,
    SOC_RcmResetCause_CORE_RESET = 32
} SOC_RcmResetCause;

/** Crystal frequencies the device supports. */
typedef enum {
    SOC_RcmXtalFreqId_CLK_26MHZ = 0,
    SOC_RcmXtalFreqId_CLK_38p4MHZ = 1,
    SOC_RcmXtalFreqId_CLK_40MHZ = 2,
    SOC_RcmXtalFreqId_CLK_25MHZ = 3
} SOC_RcmXtalFreqId;

/**
 * Gates or ungates a peripheral's clocks. Returns 0, or -1 for an unknown id
 * (after the write common to every call).
 */
int32_t SOC_rcmEnablePeripheralClock(SOC_RcmPeripheralId periphId, SOC_RcmPeripheralClockGate enable);

/**
 * Feeds a peripheral from clkSource divided down to freqHz, which must divide
 * the source frequency exactly (a failed assertion otherwise). Returns 0, or
 * -1 (nothing written) for a peripheral without a clock-control register or a
 * source the peripheral cannot select.
 */
int32_t SOC_rcmSetPeripheralClock(SOC_RcmPeripheralId periphId, SOC_RcmPeripheralClockSource clkSource,
                                  uint32_t freqHz);

/** The clock rate of a peripheral in Hz (0 on failure). */
uint32_t SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId periphId);

/** The frequency of a clock source in Hz (0 for a source that does not exist). */
uint32_t SOC_rcmGetPeripheralClockFrequency(SOC_RcmPeripheralClockSource clkSource);

/** Starts the core PLL unless it already runs, and waits until it runs. */
void SOC_rcmEnableADPLLClock(void);

/** Selects the CPU clock source. Returns 0. */
int32_t SOC_rcmSetM4ClockSrc(SOC_rcmM4ClockSrc clkSrc);

#ifdef __cplusplus
}
#endif

#endif /* SOC_RCM_H_ */
