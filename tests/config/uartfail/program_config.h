#define CONFIG_PROGRAM_NAME "config_uartfail"
#define CONFIG_ENTRY config_uartfail_main
#define CONFIG_UART_TRANSFER_MODE 2U /* a mode the driver refuses */
