/* pulsewidth: RTOS program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "pulsewidth"
#define CONFIG_ENTRY pulsewidth_main
#define CONFIG_RTOS 1
#define CONFIG_EPWM 1
#define CONFIG_SYSTEM_INITS(X) X(EPWM) X(UART) X(EDMA)
#define CONFIG_PADS {0x1CU, 0x101U}, CONFIG_PADS_UART
