/* threadapisample: RTOS program on the DuzureD device; EDMA and UART, log to
 * the debugger console and the UART. */
#define CONFIG_PROGRAM_NAME "threadapisample"
#define CONFIG_ENTRY threadapisample_main
#define CONFIG_RTOS 1
