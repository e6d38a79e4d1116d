/* singlewirepeer: RTOS program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "singlewirepeer"
/* The entry function must be the one defined in singlewirepeer.c, singlewirepeer_main; the program
   starts there. */
#define CONFIG_ENTRY singlewirepeer_main
/* Set to 1 here as in the polling self-test configuration, while the responder and DMA
   configurations leave it undefined. */
#define CONFIG_RTOS 1
#define CONFIG_LIN 1
#define CONFIG_SYSTEM_INITS(X) X(LIN) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
/* LIN and UART1 both run from the oscillator at 40000000 Hz; the prescaler 130 set in
   singlewirepeer.c divides this LIN clock, and the responder uses the same clock and prescaler, so
   both ends share one bit rate. */
#define CONFIG_SOC_CLOCK_RATES                                                   \
    {SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U}, \
    {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
#define CONFIG_PADS {0x2CU, 0x101U}, {0x28U, 0x101U}, CONFIG_PADS_UART
/* Commander on the bus: lengths from the format register, classic checksum,
 * no parity. */
#define CONFIG_LIN_SETUP                                           \
    LIN_enterSoftwareReset(base);                                  \
    LIN_setLINMode(base, LIN_MODE_LIN_COMMANDER);                  \
    LIN_setCommMode(base, LIN_COMM_LIN_USELENGTHVAL);              \
    LIN_setDebugSuspendMode(base, LIN_DEBUG_FROZEN);               \
    LIN_setChecksumType(base, LIN_CHECKSUM_CLASSIC);               \
    LIN_setMessageFiltering(base, LIN_MSG_FILTER_IDRESPONDER);     \
    LIN_disableParity(base);                                       \
    LIN_exitSoftwareReset(base);
