/*
 * 64-byte CAN FD frames through TX buffer 0 and RX buffer 0 in internal
 * loopback; completion by interrupt.
 */
#include <drivers/canfd/mcan.h>
#include <kernel/dpl/DebugP.h>

#include "../common/can_app.h"
#include "config.h"

void canselftestirq_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();
    DebugP_log("[MCAN] Loopback Interrupt mode, application started ...\r\n");
    App_mcanIrqExchange(1U);
    Board_driversClose();
    Drivers_close();
}
