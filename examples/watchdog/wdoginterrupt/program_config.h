/* wdoginterrupt: bare-metal program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "wdoginterrupt"
/* The entry function in wdoginterrupt.c. */
#define CONFIG_ENTRY wdoginterrupt_main
/* 0 builds the program without an RTOS (bare metal). */
#define CONFIG_RTOS 0
#define CONFIG_WATCHDOG 1
/* With reset off, expiry does not reset the device; the event goes to ESM and reaches
   watchdogCallback. */
#define CONFIG_WATCHDOG_RESET_MODE Watchdog_RESET_OFF
#define CONFIG_ESM 1
/* This callback counts each watchdog event in gWatchdogInt. */
#define CONFIG_ESM_NOTIFY watchdogCallback
/* ESM comes before WATCHDOG in both the init and the open lists. */
#define CONFIG_SYSTEM_INITS(X) X(ESM) X(WATCHDOG) X(UART) X(EDMA)
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(ESM) X(WATCHDOG) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(WATCHDOG) X(ESM) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES                                                                      \
    SOC_RcmPeripheralId_APPSS_ESM, SOC_RcmPeripheralId_APPSS_WDT, SOC_RcmPeripheralId_APPSS_UART1, \
        SOC_RcmPeripheralId_APPSS_EDMA,
/* The watchdog takes 5 MHz from OSC_CLK, and UART1 takes 40 MHz. */
#define CONFIG_SOC_CLOCK_RATES                                                                  \
    {SOC_RcmPeripheralId_APPSS_WDT, SOC_RcmPeripheralClockSource_OSC_CLK, 5000000U},            \
        {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
