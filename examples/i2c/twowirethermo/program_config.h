/* twowirethermo: bare-metal program on the DuzureD device; the I2C at 400 kHz. */
#define CONFIG_PROGRAM_NAME "twowirethermo"
/* Bare metal: there is no CONFIG_RTOS, unlike the twowireread and accelrealspectrum configs. */
#define CONFIG_ENTRY twowirethermo_main
#define CONFIG_I2C 1
#define CONFIG_I2C_BIT_RATE I2C_400KHZ
#define CONFIG_I2C_TEMPERATURE_SENSOR 1
#define CONFIG_SYSTEM_INITS(X) X(I2C) X(UART) X(EDMA)
/* The drivers open in the order EDMA, I2C, UART, which differs from the order in the init list. */
#define CONFIG_DRIVERS_OPEN(X) X(EDMA) X(I2C) X(UART)
#define CONFIG_SYSTEM_DEINITS(X) X(I2C) X(UART) X(EDMA)
#define CONFIG_SOC_MODULES SOC_RcmPeripheralId_APPSS_I2C, SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA,
/* The I2C and UART1 both take a 40 MHz functional clock from OSC_CLK; the I2C divides its clock
   down to the 400 kHz bus rate. */
#define CONFIG_SOC_CLOCK_RATES                                                                  \
    {SOC_RcmPeripheralId_APPSS_I2C, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},           \
        {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000U},
/* The same two pad entries that twowireread uses, followed by the UART's pad set. */
#define CONFIG_PADS {0x18U, 0x102U}, {0x1CU, 0x102U}, CONFIG_PADS_UART
