/* Prints a greeting. */
#include <kernel/dpl/DebugP.h>

#include "config.h"

/* Entry named by CONFIG_ENTRY; it logs once, closes its drivers and returns. */
void greeting_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("Hello World!\r\n");

    Board_driversClose();
    Drivers_close();
}
