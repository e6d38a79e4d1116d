/* dmacopychained: bare-metal program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "dmacopychained"
#define CONFIG_ENTRY dmacopychained
#define CONFIG_RTOS 0
#define CONFIG_SYSTEM_INITS(X) X(EDMA) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(EDMA) X(UART)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_EDMA, SOC_RcmPeripheralId_APPSS_UART1,
