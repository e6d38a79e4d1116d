/* spiselftestdma: bare-metal program on the ZurovoD device; SPI in DMA mode. */
#define CONFIG_PROGRAM_NAME "spiselftestdma"
#define CONFIG_ENTRY spiselftestdma_main
/* 0 builds the program without an RTOS (bare metal). */
#define CONFIG_RTOS 0
#define CONFIG_MCSPI 1
/* DMA mode needs the EDMA driver, which comes before MCSPI in the init and open lists below. */
#define CONFIG_MCSPI_OPER_MODE MCSPI_OPER_MODE_DMA
#define CONFIG_MCSPI_DMA 1
/* Reserves these EDMA channels as a bit mask. */
#define CONFIG_EDMA_RESERVED_CHANNELS 3U /* channels 0 and 1 */
#define CONFIG_SYSTEM_INITS(X) X(EDMA) X(MCSPI) X(UART)
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(MCSPI) X(UART)
/* Deinit runs in the same order as init. */
#define CONFIG_SYSTEM_DEINITS(X) X(EDMA) X(MCSPI) X(UART)
#define CONFIG_SOC_MODULES \
    SOC_RcmPeripheralId_APPSS_EDMA, SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralId_APPSS_UART1,
/* MCSPI and UART1 both take a 40 MHz clock from OSC_CLK. */
#define CONFIG_SOC_CLOCK_RATES                                                              \
    {SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},   \
        {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
/* The four pad entries come first, and CONFIG_PADS_UART is appended after them. */
#define CONFIG_PADS {0x18U, 0x100U}, {0x20U, 0x100U}, {0x24U, 0x100U}, {0x1CU, 0x100U}, CONFIG_PADS_UART
