// Prints a greeting (the program built as C++).
#include <kernel/dpl/DebugP.h>

#include "config.h"

extern "C" void greeting_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("Hello World!\r\n");

    Board_driversClose();
    Drivers_close();
}
