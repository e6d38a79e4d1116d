/* checksumnarrow: bare-metal program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "checksumnarrow"
#define CONFIG_ENTRY checksumnarrow_main
