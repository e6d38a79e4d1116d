/* velocityunittest: bare-metal program on the ZurovoD device; the Doppler unit over host files. */
#define CONFIG_PROGRAM_NAME "velocityunittest"
#define CONFIG_ENTRY dopplerproc_test_main
#define CONFIG_RTOS 0
#define CONFIG_LOG_SINK CONFIG_LOG_CONSOLE_ONLY
#define CONFIG_MPU 0
#define CONFIG_UART 0
#define CONFIG_HWA 1
#define CONFIG_EDMA_ACCEL_SUBSYSTEM 1
#define CONFIG_SYSTEM_INITS(X) X(HWA) X(EDMA)
#define CONFIG_DRIVERS_OPEN(X) X(EDMA)
#define CONFIG_SYSTEM_DEINITS(X) X(HWA) X(EDMA)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_EDMA, SOC_RcmPeripheralId_HWASS,
#define CONFIG_SOC_CLOCK_RATES
#define CONFIG_PADS
