/* serialmirror: RTOS program on the ZurovoD device; the UART in polled mode. */
#define CONFIG_PROGRAM_NAME "serialmirror"
#define CONFIG_ENTRY serialmirror
#define CONFIG_RTOS 1
#define CONFIG_LOG_SINK CONFIG_LOG_CONSOLE_ONLY
#define CONFIG_UART_TRANSFER_MODE UART_XFER_MODE_POLLED
