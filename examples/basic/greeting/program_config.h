/* greeting: RTOS program on the DuzureD device, built as C. */
#define CONFIG_PROGRAM_NAME "greeting"
#define CONFIG_ENTRY greeting_main
#define CONFIG_RTOS 1
