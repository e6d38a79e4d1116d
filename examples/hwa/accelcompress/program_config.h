/* accelcompress: bare-metal program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "accelcompress"
#define CONFIG_ENTRY accelcompress
#define CONFIG_RTOS 0
#define CONFIG_HWA 1
/* Both lists name the same three modules, HWA, EDMA and UART, for start-up and for shutdown. */
#define CONFIG_SYSTEM_INITS(X) X(HWA) X(EDMA) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(HWA) X(EDMA) X(UART)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_EDMA, SOC_RcmPeripheralId_HWASS, SOC_RcmPeripheralId_APPSS_UART1,
