/* spiselftest: RTOS program on the ZurovoD device; SPI only, logs to the console. */
#define CONFIG_PROGRAM_NAME "spiselftest"
#define CONFIG_ENTRY spiselftest_main
#define CONFIG_RTOS 1
#define CONFIG_LOG_SINK CONFIG_LOG_CONSOLE_ONLY
#define CONFIG_UART 0
#define CONFIG_EDMA 0
#define CONFIG_MCSPI 1
#define CONFIG_SYSTEM_INITS(X) X(MCSPI)
#define CONFIG_DRIVERS_OPEN(X) X(MCSPI)
#define CONFIG_SYSTEM_DEINITS(X)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_MCSPIA,
#define CONFIG_SOC_CLOCK_RATES {SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
#define CONFIG_PADS {0x18U, 0x100U}, {0x20U, 0x100U}, {0x24U, 0x100U}, {0x1CU, 0x100U},
