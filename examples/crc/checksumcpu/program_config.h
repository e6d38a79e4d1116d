/* checksumcpu: bare-metal program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "checksumcpu"
#define CONFIG_ENTRY checksumcpu_main
