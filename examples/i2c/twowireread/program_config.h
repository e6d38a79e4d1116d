/* twowireread: RTOS program on the ZurovoD device; I2C only, no UART. */
#define CONFIG_PROGRAM_NAME "twowireread"
/* Uses CONFIG_LOG_CONSOLE_ONLY as the log sink, because CONFIG_UART is 0 and there is no UART to
   log to. */
#define CONFIG_ENTRY twowireread_main
#define CONFIG_RTOS 1
#define CONFIG_LOG_SINK CONFIG_LOG_CONSOLE_ONLY
#define CONFIG_UART 0
#define CONFIG_EDMA 0
#define CONFIG_I2C 1
#define CONFIG_I2C_BIT_RATE I2C_100KHZ
/* The I2C is the only module that is initialized and opened, and the empty deinit list means
   nothing is deinitialized at shutdown. */
#define CONFIG_SYSTEM_INITS(X) X(I2C)
#define CONFIG_DRIVERS_OPEN(X) X(I2C)
#define CONFIG_SYSTEM_DEINITS(X)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_I2C,
/* The I2C functional clock is 40 MHz from OSC_CLK, which the driver divides down to the 100 kHz
   bus rate above. */
#define CONFIG_SOC_CLOCK_RATES {SOC_RcmPeripheralId_APPSS_I2C, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
#define CONFIG_PADS {0x18U, 0x102U}, {0x1CU, 0x102U},
