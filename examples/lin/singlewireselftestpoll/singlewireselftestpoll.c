/*
 * LIN commander frames of 1 to 8 bytes in internal loopback, polled: each
 * frame is received back and compared with what was sent.
 */
#include <stdint.h>

#include <drivers/lin/lin.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

/* The LIN instance every call in this file goes to; config.h supplies the address. */
#define APP_LIN_BASE_ADDR (LIN_BASE_ADDR)
/* Frame lengths run from 1 to this value, and both buffers hold this many entries. */
#define APP_LIN_FRAME_MAX (8U)
/* Added to the frame length to give the identifier before parity: length 1 gives 17 and length 8
   gives 24, so each frame has its own identifier. */
#define APP_LIN_ID_BASE (16U)
#define APP_LIN_RESULT_PASS (0xABCDU)
#define APP_LIN_RESULT_FAIL (0xFFFFU)
#define APP_LIN_FLAG_RX_MATCH (0x4000U) /* received identifier matched */

static uint16_t txData[APP_LIN_FRAME_MAX] = {0x11U, 0x34U, 0x56U, 0x78U, 0x9AU, 0xABU, 0xCDU, 0xEFU};
/* Filled with 0xFF before each frame, so a byte left over from the previous frame is not compared
   as if it were new. */
static uint16_t rxData[APP_LIN_FRAME_MAX];
/* Stays 0 until all eight frames have been checked, then holds the pass or fail value. */
volatile uint16_t result = 0U;

void singlewireselftestpoll_main(void *args)
{
    (void)args;
    /* Counts every mismatched byte over all frames; any count above zero means the test failed. */
    uint32_t error = 0U;

    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[LIN] Loopback Polling mode, application started ...\r\n");
    LIN_enableParity(APP_LIN_BASE_ADDR);

    for (uint16_t length = 1U; length <= APP_LIN_FRAME_MAX; length++) {
        /* Clears all flags left from the previous frame, so the waits below see only this frame's
           flags. */
        LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, LIN_INT_ALL);
        /* For example, length 3 passes 3 + 16 = 19 to the parity helper. */
        const uint16_t id = LIN_generateParityID((uint16_t)(length + APP_LIN_ID_BASE));
        /* The first byte changes on every frame: 0x12 for length 1, up to 0x19 for length 8. */
        txData[0]++;
        for (uint32_t i = 0U; i < APP_LIN_FRAME_MAX; i++) {
            rxData[i] = 0xFFU;
        }
        /* The length and the data are loaded before the identifier byte is set. */
        LIN_setFrameLength(APP_LIN_BASE_ADDR, length);
        LIN_sendData(APP_LIN_BASE_ADDR, txData);
        LIN_setIDByte(APP_LIN_BASE_ADDR, id);

        /* Both waits poll with no time limit, so a frame that never comes back stops the program
           here. */
        while (!LIN_isTxBufferEmpty(APP_LIN_BASE_ADDR)) {
        }
        while (!LIN_isRxMatch(APP_LIN_BASE_ADDR)) {
        }
        /* The identifier flag and the match flag waited on above. */
        LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, LIN_INT_ID | APP_LIN_FLAG_RX_MATCH);

        LIN_getData(APP_LIN_BASE_ADDR, rxData);
        /* Only the first `length` bytes are compared; for example, length 3 checks rxData[0] to
           rxData[2]. */
        for (uint32_t i = 0U; i < length; i++) {
            if (rxData[i] != txData[i]) {
                error++;
            }
        }
    }

    if (error != 0U) {
        result = APP_LIN_RESULT_FAIL;
        DebugP_log("Test FAILED!!\r\n");
    } else {
        result = APP_LIN_RESULT_PASS;
        DebugP_log("All tests have passed!!\r\n");
    }

    Board_driversClose();
    Drivers_close();
}
