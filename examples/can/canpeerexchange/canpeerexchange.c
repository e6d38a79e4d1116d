/*
 * 64-byte CAN FD frames sent on the bus to a node that echoes each one (a
 * frame of identifier 0xC0 with the same data); completion by interrupt.
 */
#include <drivers/canfd/mcan.h>
#include <kernel/dpl/DebugP.h>

#include "../common/can_app.h"
#include "config.h"

void canpeerexchange_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();
    DebugP_log("[MCAN] External read - write test, application started ...\r\n");
    DebugP_log("After transmitting the messages, it will wait to recieve ten messages for test to pass ...\r\n");
    App_mcanIrqExchange(0U);
    Board_driversClose();
    Drivers_close();
}
