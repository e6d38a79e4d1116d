/* pinblink: bare-metal program on the DuzureD device, built for size. */
#define CONFIG_PROGRAM_NAME "pinblink"
#define CONFIG_ENTRY pinblink_main
#define CONFIG_GPIO 1
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(GPIO) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_GIO, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
#define CONFIG_PADS {0x54U, 0x100U}, CONFIG_PADS_UART
