/* serialmirrorcallback: bare-metal program on the ZurovoD device; the UART in
 * interrupt mode with callback completion of reads and writes. */
#define CONFIG_PROGRAM_NAME "serialmirrorcallback"
#define CONFIG_ENTRY serialmirrorcallback
#define CONFIG_RTOS 0
#define CONFIG_LOG_SINK CONFIG_LOG_CONSOLE_ONLY
#define CONFIG_UART_READ_MODE UART_TRANSFER_CALLBACK
#define CONFIG_UART_WRITE_MODE UART_TRANSFER_CALLBACK
#define CONFIG_UART_READ_CALLBACK serialmirror_read_callback
#define CONFIG_UART_WRITE_CALLBACK serialmirror_write_callback
