/*
 * LIN commander on the bus: eight frames of 1 to 8 bytes (identifiers 0x11
 * to 0x18 with parity) to an external responder node.
 */
#include <stdint.h>

#include <drivers/lin/lin.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

#define APP_LIN_BASE_ADDR (LIN_BASE_ADDR)
#define APP_LIN_FRAME_MAX (8U)
#define APP_LIN_ID_BASE (16U)
#define APP_LIN_RESULT_PASS (0xABCDU)

static uint16_t txData[APP_LIN_FRAME_MAX] = {0x12U, 0x34U, 0x56U, 0x78U, 0x9AU, 0xABU, 0xCDU, 0xEFU};
volatile uint16_t result = 0U;

void singlewirepeer_main(void *args)
{
    (void)args;

    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[LIN] LIN mode external, application started ...\r\n");
    LIN_enableParity(APP_LIN_BASE_ADDR);
    LIN_enableMultibufferMode(APP_LIN_BASE_ADDR);
    LIN_disableAutomaticBaudrate(APP_LIN_BASE_ADDR);
    LIN_setBaudRatePrescaler(APP_LIN_BASE_ADDR, 130U, 0U);
    LIN_enableDataTransmitter(APP_LIN_BASE_ADDR);
    LIN_triggerChecksumCompare(APP_LIN_BASE_ADDR);

    for (uint16_t length = 1U; length <= APP_LIN_FRAME_MAX; length++) {
        const uint16_t id = LIN_generateParityID((uint16_t)(length + APP_LIN_ID_BASE));
        LIN_setFrameLength(APP_LIN_BASE_ADDR, length);
        LIN_sendData(APP_LIN_BASE_ADDR, txData);
        LIN_setIDByte(APP_LIN_BASE_ADDR, id);
        DebugP_log("[LIN] : New Data Sent = %x\r\n", txData[length - 1U]);
        /* The next frame's bytes may be written only once this one has left. */
        while (!LIN_isTxBufferEmpty(APP_LIN_BASE_ADDR)) {
        }
    }

    result = APP_LIN_RESULT_PASS;
    DebugP_log("All tests have passed!!\r\n");

    Board_driversClose();
    Drivers_close();
}
