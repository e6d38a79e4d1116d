/* canselftestpoll: bare-metal program on the DuzureD device; the CAN FD controller at 80 MHz. */
#define CONFIG_PROGRAM_NAME "canselftestpoll"
#define CONFIG_ENTRY canselftestpoll_main
#define CONFIG_RTOS 0
#define CONFIG_CANFD 1
/* Only UART and EDMA are initialised and opened; the CAN controller gets no driver object and is
   programmed directly. */
#define CONFIG_SYSTEM_INITS(X) X(UART) X(EDMA)
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES \
    SOC_RcmPeripheralId_APPSS_MCAN, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
/* The CAN controller runs from FAST_CLK at 80 MHz, and UART1 runs from OSC_CLK at 40 MHz. */
#define CONFIG_SOC_CLOCK_RATES                                                               \
    {SOC_RcmPeripheralId_APPSS_MCAN, SOC_RcmPeripheralClockSource_FAST_CLK, 80000000U},        \
        {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
