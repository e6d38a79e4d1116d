/* sleepmodes: RTOS program on the DuzureD device; LPDS and idle from a console menu; logs to the UART only. */
#define CONFIG_PROGRAM_NAME "sleepmodes"
#define CONFIG_ENTRY sleepmodes_main
#define CONFIG_RTOS 1
#define CONFIG_LOG_SINK CONFIG_LOG_UART_ONLY
#define CONFIG_POWER 1
#define CONFIG_RTI_TIMER 1
#define CONFIG_MCSPI 1
#define CONFIG_SYSTEM_INITS(X) X(MCSPI) X(POWER) X(UART) X(EDMA)
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(MCSPI) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
#define CONFIG_SOC_CLOCK_RATES                                                                 \
    {SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},      \
        {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
#define CONFIG_PADS CONFIG_PADS_UART {0x18U, 0x100U}, {0x20U, 0x100U}, {0x24U, 0x100U}, {0x1CU, 0x100U},
