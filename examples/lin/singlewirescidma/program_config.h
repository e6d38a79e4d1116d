/* singlewirescidma: bare-metal program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "singlewirescidma"
#define CONFIG_ENTRY singlewirescidma_main
#define CONFIG_LIN 1
#define CONFIG_SYSTEM_INITS(X) X(LIN) X(UART) X(EDMA)
/* Only UART and EDMA are de-initialized; LIN is left out of this list. */
#define CONFIG_SYSTEM_DEINITS(X) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
#define CONFIG_SOC_CLOCK_RATES                                                   \
    {SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U}, \
    {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
#define CONFIG_PADS {0x2CU, 0x101U}, {0x28U, 0x101U}, CONFIG_PADS_UART
/* Setup here only turns on internal loopback; configureSCIMode in singlewirescidma.c does it again
   inside its own reset sequence together with all SCI settings. */
#define CONFIG_LIN_SETUP LIN_enableIntLoopback(base);
