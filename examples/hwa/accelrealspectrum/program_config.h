/* accelrealspectrum: RTOS program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "accelrealspectrum"
/* The init and deinit lists below name the same three modules in the same order: the accelerator,
   the EDMA and the UART. */
#define CONFIG_ENTRY accelrealspectrum
#define CONFIG_RTOS 1
#define CONFIG_HWA 1
#define CONFIG_SYSTEM_INITS(X) X(HWA) X(EDMA) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(HWA) X(EDMA) X(UART)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_EDMA, SOC_RcmPeripheralId_HWASS, SOC_RcmPeripheralId_APPSS_UART1,
