/*
 * Configuration and start-up of an example program.
 *
 * Each program declares its configuration once, in its own program_config.h
 * (found first on the program's include path); this header completes it
 * with the settings most programs share, and the start-up sources of this
 * folder (main, Dpl_init, PowerClock_init, Pinmux_init, System_init, the
 * driver tables and Drivers_open/Drivers_close) are compiled into the
 * program from it. A setting a program leaves out takes the default below.
 */
#ifndef EXAMPLE_CONFIG_H_
#define EXAMPLE_CONFIG_H_

#include "program_config.h"

/* Log sinks of putchar_ (CONFIG_LOG_SINK). */
#define CONFIG_LOG_CONSOLE_AND_UART 0
#define CONFIG_LOG_UART_ONLY 1
#define CONFIG_LOG_CONSOLE_ONLY 2

#ifndef CONFIG_PROGRAM_NAME
#error "program_config.h must name the program (CONFIG_PROGRAM_NAME)"
#endif
#ifndef CONFIG_ENTRY
#error "program_config.h must name the entry function (CONFIG_ENTRY)"
#endif
#ifndef CONFIG_RTOS
#define CONFIG_RTOS 0
#endif
#ifndef CONFIG_LOG_SINK
#define CONFIG_LOG_SINK CONFIG_LOG_CONSOLE_AND_UART
#endif
#ifndef CONFIG_MPU
#define CONFIG_MPU 1
#endif

/* Drivers: one instance each, index 0. */
#ifndef CONFIG_UART
#define CONFIG_UART 1
#endif
#ifndef CONFIG_EDMA
#define CONFIG_EDMA 1
#endif
#ifndef CONFIG_HWA
#define CONFIG_HWA 0
#endif
#ifndef CONFIG_WATCHDOG
#define CONFIG_WATCHDOG 0
#endif
#ifndef CONFIG_ESM
#define CONFIG_ESM 0
#endif
#ifndef CONFIG_WATCHDOG_RESET_MODE
#define CONFIG_WATCHDOG_RESET_MODE Watchdog_RESET_ON
#endif
#ifndef CONFIG_GPIO
#define CONFIG_GPIO 0 /* X(GPIO) in CONFIG_DRIVERS_OPEN: Drivers_gpioOpen */
#endif
#ifndef CONFIG_EPWM
#define CONFIG_EPWM 0 /* X(EPWM) in CONFIG_SYSTEM_INITS: the PWM time-base clock on */
#endif
#ifndef CONFIG_LIN
#define CONFIG_LIN 0 /* X(LIN) in CONFIG_SYSTEM_INITS: LIN_initModule, then CONFIG_LIN_SETUP */
#endif
#ifndef CONFIG_LIN_SETUP
#define CONFIG_LIN_SETUP /* the program's LIN set-up after LIN_initModule (uses `base`) */
#endif
#ifndef CONFIG_CANFD
#define CONFIG_CANFD 0 /* the CAN FD controller's headers, interrupt and base (no driver object) */
#endif
#ifndef CONFIG_CANFD_INTR_NUM
#define CONFIG_CANFD_INTR_NUM 37U /* the controller's interrupt line 0 */
#endif
#ifndef CONFIG_I2C
#define CONFIG_I2C 0
#endif
#ifndef CONFIG_I2C_BIT_RATE
#define CONFIG_I2C_BIT_RATE I2C_100KHZ
#endif
#ifndef CONFIG_I2C_TEMPERATURE_SENSOR
#define CONFIG_I2C_TEMPERATURE_SENSOR 0 /* Board_getSocTemperatureSensorAddr */
#endif
#ifndef CONFIG_POWER
#define CONFIG_POWER 0 /* X(POWER) in CONFIG_SYSTEM_INITS: Power_init with the program's Power_config */
#endif
#ifndef CONFIG_POWER_RESUME_HOOK
#define CONFIG_POWER_RESUME_HOOK power_LPDSresumehook
#endif
#ifndef CONFIG_POWER_LPDS_THRESHOLD_US
#define CONFIG_POWER_LPDS_THRESHOLD_US 30000000U
#endif
#ifndef CONFIG_RTI_TIMER
#define CONFIG_RTI_TIMER 0 /* Dpl_init sets up the RTI as a 10 s periodic timer (TimerP_init, not started) */
#endif
#ifndef CONFIG_MCSPI
#define CONFIG_MCSPI 0 /* SPI instance A, channel 0 (gMcspiHandle[CONFIG_MCSPI0]) */
#endif
#if CONFIG_MCSPI
#define CONFIG_MCSPI0 (0U)
#ifndef CONFIG_MCSPI_OPER_MODE
#define CONFIG_MCSPI_OPER_MODE MCSPI_OPER_MODE_POLLED
#endif
#ifndef CONFIG_MCSPI_DMA
#define CONFIG_MCSPI_DMA 0 /* 1: DMA backend 0 on EDMA instance 0 */
#endif
#ifndef CONFIG_MCSPI_LOOPBACK
#define CONFIG_MCSPI_LOOPBACK 1U
#endif
#ifndef CONFIG_MCSPI_MS_MODE
#define CONFIG_MCSPI_MS_MODE MCSPI_MS_MODE_CONTROLLER
#endif
#ifndef CONFIG_MCSPI_BIT_RATE
#define CONFIG_MCSPI_BIT_RATE 1000000U
#endif
#endif
#ifndef CONFIG_QSPI
#define CONFIG_QSPI 0 /* QSPI instance 0 (gQspiHandle[0]) */
#endif
#if CONFIG_QSPI
#ifndef CONFIG_QSPI_RX_LINES
#define CONFIG_QSPI_RX_LINES QSPI_RX_LINES_QUAD
#endif
#ifndef CONFIG_QSPI_INTR
#define CONFIG_QSPI_INTR 0U /* 1: the QSPI interrupt routine is registered */
#endif
#ifndef CONFIG_QSPI_DMA
#define CONFIG_QSPI_DMA 0U /* 1: memory-mapped reads by EDMA instance 0 */
#endif
#endif
#ifndef CONFIG_FLASH
#define CONFIG_FLASH 0 /* the board's NOR flash on QSPI instance 0 (Board_flashOpen) */
#endif

/* UART open parameters (115200 8N1, interrupt 78 at priority 7). */
#ifndef CONFIG_UART_TRANSFER_MODE
#define CONFIG_UART_TRANSFER_MODE UART_XFER_MODE_INTERRUPT
#endif
#ifndef CONFIG_UART_READ_MODE
#define CONFIG_UART_READ_MODE UART_TRANSFER_BLOCKING
#endif
#ifndef CONFIG_UART_WRITE_MODE
#define CONFIG_UART_WRITE_MODE UART_TRANSFER_BLOCKING
#endif
#ifndef CONFIG_UART_READ_CALLBACK
#define CONFIG_UART_READ_CALLBACK NULL
#endif
#ifndef CONFIG_UART_WRITE_CALLBACK
#define CONFIG_UART_WRITE_CALLBACK NULL
#endif
#ifndef CONFIG_UART_EDMA_INSTANCE
#define CONFIG_UART_EDMA_INSTANCE 0xFFFFFFFFU
#endif

/* EDMA instance: the main controller, or the accelerator subsystem's. */
#ifndef CONFIG_EDMA_ACCEL_SUBSYSTEM
#define CONFIG_EDMA_ACCEL_SUBSYSTEM 0
#endif
#ifndef CONFIG_EDMA_RESERVED_CHANNELS
#define CONFIG_EDMA_RESERVED_CHANNELS 1U /* channel 0 */
#endif

/*
 * The radar front end: the ADC buffer (one chirp of every receive channel,
 * real 16-bit, channels one after another; the same address for the CPU and
 * the EDMA), the register block through which the radar control programs the
 * chirps, and the accelerator subsystem's EDMA channel each chirp's event
 * starts (the range unit's input channel, dataIn.channel).
 */
#define CONFIG_ADCBUF_ADDR (0x55040000U)
#define CONFIG_ADCBUF_SIZE (0x4000U)
#define CONFIG_FRONTEND_REG_BASE (0x55048000U)
#ifndef CONFIG_ADCBUF_CHIRP_EDMA_CHANNEL
#define CONFIG_ADCBUF_CHIRP_EDMA_CHANNEL (1U)
#endif

/*
 * Lists, each an X-macro over the driver names UART, EDMA, HWA, ...:
 *   CONFIG_SYSTEM_INITS   module inits System_init calls, in order
 *   CONFIG_DRIVERS_OPEN   drivers Drivers_open opens, in order (closed in reverse)
 *   CONFIG_SYSTEM_DEINITS module deinits System_deinit calls (bare metal)
 */
#ifndef CONFIG_SYSTEM_INITS
#define CONFIG_SYSTEM_INITS(X) X(UART) X(EDMA)
#endif
#ifndef CONFIG_DRIVERS_OPEN
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(UART)
#endif
#ifndef CONFIG_SYSTEM_DEINITS
#define CONFIG_SYSTEM_DEINITS(X) X(UART) X(EDMA)
#endif

/* Clocks ungated (gSocModules) and set (gSocModulesClockFrequency). */
#ifndef CONFIG_SOC_MODULES
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
#endif
#ifndef CONFIG_SOC_CLOCK_RATES
#define CONFIG_SOC_CLOCK_RATES {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
#endif

/* Pads (gPinMuxMainDomainCfg): pairs of offset and settings. */
#define CONFIG_PADS_UART {0x3CU, 0x102U}, {0x38U, 0x102U},
#ifndef CONFIG_PADS
#define CONFIG_PADS CONFIG_PADS_UART
#endif

/* The stream the simulator's runner shows for this program by default. */
#if CONFIG_LOG_SINK == CONFIG_LOG_CONSOLE_ONLY
#define CONFIG_SHOW_STREAM "console"
#else
#define CONFIG_SHOW_STREAM "uart"
#endif

#include <stddef.h>
#include <stdint.h>

#include <drivers/edma/edma.h>
#include <drivers/pinmux/pinmux.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <drivers/uart/uart.h>
#if CONFIG_HWA
#include <drivers/hwa/hwa.h>
#endif
#if CONFIG_WATCHDOG
#include <drivers/watchdog/watchdog.h>
#endif
#if CONFIG_ESM
#include <drivers/esm/esm.h>
#endif
#if CONFIG_GPIO
#include <drivers/gpio/gpio.h>
#endif
#if CONFIG_EPWM
#include <drivers/epwm/epwm.h>
#endif
#if CONFIG_LIN
#include <drivers/lin/lin.h>
#endif
#if CONFIG_I2C
#include <drivers/i2c/i2c.h>
#endif
#if CONFIG_CANFD
#include <drivers/canfd/canfd_lld.h>
#include <drivers/canfd/mcan.h>
#endif
#if CONFIG_MCSPI
#include <drivers/mcspi/mcspi.h>
#endif
#if CONFIG_POWER
#include <drivers/power/power.h>
#endif
#if CONFIG_QSPI
#include <drivers/qspi/qspi.h>
#endif
#if CONFIG_FLASH
#include <board/flash/flash.h>
#include <board/flash/flash_nor_qspi.h>
#endif
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/MpuP_armv7.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The program's entry function and the start-up functions. */
void CONFIG_ENTRY(void *args);
void System_init(void);
void System_deinit(void);
void Dpl_init(void);
void Dpl_deinit(void);
void PowerClock_init(void);
void PowerClock_deinit(void);
void Module_clockEnable(void);
void Module_clockDisable(void);
void Module_clockSetFrequency(void);
void Pinmux_init(void);
void Board_init(void);
void Board_deinit(void);
void Drivers_open(void);
void Drivers_close(void);
int32_t Board_driversOpen(void);
void Board_driversClose(void);
void Drivers_uartInit(void);
#if CONFIG_RTI_TIMER
/* The RTI timer of the start-up: base address, and its set-up. */
extern uint32_t gTimerBaseAddr;
void TimerP_init(void);
#endif
void putchar_(char character);

#if CONFIG_UART
extern UART_Handle gUartHandle[1];
#endif
#if CONFIG_EDMA
extern EDMA_Handle gEdmaHandle[1];
#endif
#if CONFIG_WATCHDOG
extern Watchdog_Handle gWatchdogHandle[1];
extern Watchdog_Params gWatchdogParams[1];
#endif
#if CONFIG_ESM
extern ESM_Handle gEsmHandle;
/* The program's notifier of group-1 error 2 (CONFIG_ESM_NOTIFY). */
void CONFIG_ESM_NOTIFY(void *arg);
#endif
#if CONFIG_GPIO
void Drivers_gpioOpen(void);
#endif
#if CONFIG_I2C
extern I2C_Handle gI2cHandle[1];
#endif
#if CONFIG_I2C_TEMPERATURE_SENSOR
uint32_t Board_getSocTemperatureSensorAddr(void);
#endif
#if CONFIG_QSPI
extern QSPI_Handle gQspiHandle[1];
void Drivers_qspiOpen(void);
void Drivers_qspiClose(void);
#endif
#if CONFIG_FLASH
extern Flash_Handle gFlashHandle[1];
int32_t Board_flashOpen(void);
void Board_flashClose(void);
#endif
#if CONFIG_MCSPI
extern MCSPI_Handle gMcspiHandle[1];
extern MCSPI_ChConfig gConfigMcspi0ChCfg[1];
#endif

#ifdef __cplusplus
}
#endif

#endif /* EXAMPLE_CONFIG_H_ */
