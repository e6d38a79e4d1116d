/* serialmirrordma: RTOS program on the ZurovoD device; the UART in DMA mode on EDMA instance 0. */
#define CONFIG_PROGRAM_NAME "serialmirrordma"
#define CONFIG_ENTRY serialmirrordma
#define CONFIG_RTOS 1
#define CONFIG_LOG_SINK CONFIG_LOG_CONSOLE_ONLY
#define CONFIG_UART_TRANSFER_MODE UART_XFER_MODE_DMA
#define CONFIG_UART_EDMA_INSTANCE 0U
