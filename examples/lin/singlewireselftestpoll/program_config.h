/* singlewireselftestpoll: RTOS program on the ZurovoD device. */
#define CONFIG_PROGRAM_NAME "singlewireselftestpoll"
#define CONFIG_ENTRY singlewireselftestpoll_main
/* Set to 1 as in the singlewirepeer configuration; the responder and DMA configurations leave it
   undefined. */
#define CONFIG_RTOS 1
#define CONFIG_LIN 1
#define CONFIG_SYSTEM_INITS(X) X(LIN) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
#define CONFIG_SOC_CLOCK_RATES                                                   \
    {SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U}, \
    {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
/* Setup only turns on internal loopback, so frames come back to this module instead of going to an
   external peer. */
#define CONFIG_LIN_SETUP LIN_enableIntLoopback(base);
