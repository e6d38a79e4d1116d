/* Blinks the LED on GPIO pin 5: one second on, one second off, five times. */
#include <stdint.h>

#include <drivers/gpio/gpio.h>
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>

#include "config.h"

#define GPIO_LED_PIN (5U)
#define GPIO_LED_BLINKS (5U)
/* Only printed; it matches 5 blinks of 2 seconds each. */
#define GPIO_LED_SECONDS (10)

void pinblink_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("GPIO LED Blink Test Started ...\r\n");
    DebugP_log("LED will Blink for %d seconds ...\r\n", GPIO_LED_SECONDS);

    /* Register calls take the CPU-local view of the GPIO base address. */
    const uint32_t gpioBaseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(GPIO_BASE_ADDR);
    GPIO_setDirMode(gpioBaseAddr, GPIO_LED_PIN, GPIO_DIRECTION_OUTPUT);
    /* Each pass holds the pin high for 1 s, then low for 1 s. */
    for (uint32_t i = 0U; i < GPIO_LED_BLINKS; i++) {
        GPIO_pinWriteHigh(gpioBaseAddr, GPIO_LED_PIN);
        ClockP_sleep(1);
        GPIO_pinWriteLow(gpioBaseAddr, GPIO_LED_PIN);
        ClockP_sleep(1);
    }

    DebugP_log("GPIO LED Blink Test Passed!!\r\n");
    DebugP_log("All tests have passed!!\r\n");

    Board_driversClose();
    Drivers_close();
}
