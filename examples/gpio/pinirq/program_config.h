/* pinirq: RTOS program on the ZurovoD device. */
#define CONFIG_PROGRAM_NAME "pinirq"
#define CONFIG_ENTRY pinirq_main
#define CONFIG_RTOS 1
#define CONFIG_GPIO 1
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(GPIO) X(UART)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_GIO, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
#define CONFIG_PADS {0x54U, 0x100U}, CONFIG_PADS_UART
/* Simulation: the S3 button on pin 5, released at 0.5 s, then pressed six
 * times, every 1.5 s, for 0.2 s each. */
#define CONFIG_GPIO_SIM_BUTTON {5U, 500U, 1500U, 200U, 6U}
