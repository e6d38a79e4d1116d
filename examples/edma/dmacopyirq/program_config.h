/* dmacopyirq: RTOS program on the ZurovoD device. */
#define CONFIG_PROGRAM_NAME "dmacopyirq"
#define CONFIG_ENTRY dmacopyirq
#define CONFIG_RTOS 1
#define CONFIG_SYSTEM_INITS(X) X(EDMA) X(UART)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_EDMA, SOC_RcmPeripheralId_APPSS_UART1,
