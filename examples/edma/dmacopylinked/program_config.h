/* dmacopylinked: bare-metal program on the ZurovoD device. */
#define CONFIG_PROGRAM_NAME "dmacopylinked"
#define CONFIG_ENTRY dmacopylinked
#define CONFIG_RTOS 0
#define CONFIG_SYSTEM_INITS(X) X(EDMA) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(EDMA) X(UART)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_EDMA, SOC_RcmPeripheralId_APPSS_UART1,
