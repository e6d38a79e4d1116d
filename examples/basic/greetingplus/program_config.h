/* greetingplus: RTOS program on the ZurovoD device, built as C++. */
#define CONFIG_PROGRAM_NAME "greetingplus"
#define CONFIG_ENTRY greeting_main
#define CONFIG_RTOS 1
