/*
 * Watchdog in reset mode: services the watchdog a few times inside its
 * window, then stops servicing it; about one expiration time after the last
 * service the watchdog resets the device. Opened by Drivers_open with a
 * 3000 ms expiration and a 100 % window; the drivers are never closed.
 */
#include <stdint.h>

#include <drivers/watchdog/watchdog.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>

#include "config.h"

#define SERVICE_COUNT (3U)

void watchdog_reset_mode_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    const uint32_t expirationTime = gWatchdogParams[0].expirationTime;
    Watchdog_Handle handle = gWatchdogHandle[0];

    DebugP_log("Watchdog reset Mode Test Started ...\r\n");
    DebugP_log("Servicing WDT for few iterations \r\n");
    for (uint32_t i = 0U; i < SERVICE_COUNT; i++) {
        while (Watchdog_isClosedWindow(handle)) {
        }
        Watchdog_clear(handle);
        ClockP_usleep((expirationTime * 100U) >> 1);
    }

    DebugP_log("Watchdog triggers warm reset in %d (ms)\r\n", (int)expirationTime);
    DebugP_log("All tests have passed!!\r\n");
    for (;;) {
        DebugP_log("Prints will be stopped after reset \r\n");
    }
}
