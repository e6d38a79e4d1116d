/* singlewirepeerresponder: bare-metal program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "singlewirepeerresponder"
#define CONFIG_ENTRY singlewirepeerresponder_main
#define CONFIG_LIN 1
#define CONFIG_SYSTEM_INITS(X) X(LIN) X(UART) X(EDMA)
#define CONFIG_SYSTEM_DEINITS(X) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
#define CONFIG_SOC_CLOCK_RATES                                                   \
    {SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U}, \
    {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
#define CONFIG_PADS {0x2CU, 0x101U}, {0x28U, 0x101U}, CONFIG_PADS_UART
/* Responder on the bus: lengths from the format register, classic checksum,
 * no parity; wake-up, transmit, receive and identifier to line 0, the
 * errors to line 1. */
#define CONFIG_LIN_SETUP                                           \
    LIN_enterSoftwareReset(base);                                  \
    LIN_setLINMode(base, LIN_MODE_LIN_RESPONDER);                  \
    LIN_setCommMode(base, LIN_COMM_LIN_USELENGTHVAL);              \
    LIN_setDebugSuspendMode(base, LIN_DEBUG_FROZEN);               \
    LIN_setChecksumType(base, LIN_CHECKSUM_CLASSIC);               \
    LIN_setMessageFiltering(base, LIN_MSG_FILTER_IDRESPONDER);     \
    LIN_disableParity(base);                                       \
    LIN_exitSoftwareReset(base);                                   \
    LIN_enableInterrupt(base, 0xFF002302U);                        \
    LIN_setInterruptLevel0(base, 0x2302U);                         \
    LIN_setInterruptLevel1(base, 0xBF000000U);
