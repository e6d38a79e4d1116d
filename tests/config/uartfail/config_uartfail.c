/* The UART cannot open: its failure is reported on the debugger console only. */
#include <kernel/dpl/DebugP.h>

#include "config.h"

void config_uartfail_main(void *args)
{
    (void)args;
    Drivers_open();
    const int ok = gUartHandle[0] == NULL && gEdmaHandle[0] != NULL;
    Drivers_close();
    DebugP_log(ok ? "All tests have passed!!\r\n" : "Some tests have failed!!\r\n");
}
