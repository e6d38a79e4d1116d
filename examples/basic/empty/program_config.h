/* empty: RTOS program on the ZurovoD device. */
#define CONFIG_PROGRAM_NAME "empty"
#define CONFIG_ENTRY empty_main
#define CONFIG_RTOS 1
