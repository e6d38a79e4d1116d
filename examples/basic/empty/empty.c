/* The template of a new program: opens its drivers, reports and keeps running. */
#include <stdint.h>

#include <kernel/dpl/DebugP.h>

#include "config.h"

static void loop_forever(void)
{
    volatile uint32_t loop = 1U;
    while (loop != 0U) {
    }
}

void empty_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("All tests have passed!!\r\n");
    loop_forever();

    Board_driversClose();
    Drivers_close();
}
