/* quadflashdmacopy: bare-metal program on the ZurovoD device; the board's flash with DMA reads. */
#define CONFIG_PROGRAM_NAME "quadflashdmacopy"
#define CONFIG_ENTRY quadflashdmacopy_main
#define CONFIG_RTOS 0
#define CONFIG_QSPI 1
#define CONFIG_QSPI_RX_LINES QSPI_RX_LINES_QUAD
#define CONFIG_QSPI_INTR 0U
/* Works together with the EDMA entries in the init, open and deinit lists. */
#define CONFIG_QSPI_DMA 1U
#define CONFIG_FLASH 1
#define CONFIG_SYSTEM_INITS(X) X(QSPI) X(EDMA) X(UART)
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(QSPI) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(QSPI) X(EDMA) X(UART)
#define CONFIG_SOC_MODULES \
    SOC_RcmPeripheralId_APPSS_QSPI, SOC_RcmPeripheralId_APPSS_EDMA, SOC_RcmPeripheralId_APPSS_UART1,
/* QSPI runs from FAST_CLK at 80 MHz and UART1 from OSC_CLK at 40 MHz. */
#define CONFIG_SOC_CLOCK_RATES                                                             \
    {SOC_RcmPeripheralId_APPSS_QSPI, SOC_RcmPeripheralClockSource_FAST_CLK, 80000000U},   \
        {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
/* Six offset and value pairs, each value 0x100, followed by the UART pad list. */
#define CONFIG_PADS \
    {0x8U, 0x100U}, {0xCU, 0x100U}, {0x10U, 0x100U}, {0x14U, 0x100U}, {0x0U, 0x100U}, {0x4U, 0x100U}, CONFIG_PADS_UART
