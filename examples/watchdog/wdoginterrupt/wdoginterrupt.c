/*
 * Watchdog in interrupt mode: the watchdog, opened with a 3000 ms expiration
 * and the error-event reaction, is not serviced; at expiry its error event
 * reaches the error-signalling module, whose notifier (registered by
 * Drivers_open for group 1, error 2) runs as the non-maskable interrupt.
 */
#include <stdint.h>

#include <drivers/watchdog/watchdog.h>
#include <kernel/dpl/DebugP.h>

#include "config.h"

/* Events the watchdog has raised, counted by the non-maskable interrupt. */
volatile uint32_t gWatchdogInt = 0U;

/* Events after which the callback no longer services the watchdog. */
#define WATCHDOG_SERVICED_EVENTS (9U)

void watchdogCallback(void *arg)
{
    (void)arg;
    gWatchdogInt++;
    if (gWatchdogInt <= WATCHDOG_SERVICED_EVENTS) {
        Watchdog_clear(gWatchdogHandle[0]);
    }
}

void wdoginterrupt_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("Watchdog interrupt Mode Test Started ...\r\n");
    while (gWatchdogInt == 0U) {
    }
    DebugP_log("Watchdog Driver NMI received\r\n");
    DebugP_log("All tests have passed!!\r\n");

    Board_driversClose();
    Drivers_close();
}
