/*
 * Checks the start-up and the generated driver open and close of a
 * bare-metal program that logs to the debugger console and the UART.
 */
#include <kernel/dpl/DebugP.h>

#include "config.h"
#include "hw_access.h"

#define CLK_CTRL_REG1_LDO_CLKTOP (0x5A040520U)

void config_check_main(void *args)
{
    (void)args;
    uint32_t failures = 0U;
    DebugP_log("before open\r\n");
    if (((HW_RD_REG32_RAW(CLK_CTRL_REG1_LDO_CLKTOP) >> 13) & 7U) != 1U) {
        DebugP_log("LDO clock field is not 1\r\n");
        failures++;
    }
    Drivers_open();
    DebugP_log("after open\r\n");
    if (gUartHandle[0] == NULL || gEdmaHandle[0] == NULL) {
        DebugP_log("a driver did not open\r\n");
        failures++;
    }
    Drivers_close();
    Drivers_close(); /* a second close does nothing */
    if (gUartHandle[0] != NULL || gEdmaHandle[0] != NULL) {
        DebugP_log("a handle is left after close\r\n");
        failures++;
    }
    DebugP_log(failures == 0U ? "All tests have passed!!\r\n" : "Some tests have failed!!\r\n");
}
