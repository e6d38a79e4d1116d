/*
 * Classic CAN frames with extended identifiers through the TX FIFO and RX
 * FIFO 0 in internal loopback; completion polled.
 */
#include <stdint.h>

#include <drivers/canfd/mcan.h>
#include <hw_access.h>
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "../common/can_app.h"
#include "config.h"

/* Five frames per iteration. The same count sizes the TX FIFO, RX FIFO 0 and the extended filter
   list, and frame j is tracked as bit j of the transmission status. */
#define APP_MCAN_FRAMES (5U)
#define APP_MCAN_ITERATIONS (10U)
#define APP_MCAN_EXT_ID (0xD0U)
#define APP_MCAN_CLASSIC_BYTES (8U)

static void App_mcanBuildFrame(MCAN_TxBufElement *txMsg, uint32_t j)
{
    MCAN_initTxBufElement(txMsg);
    /* Frame j carries identifier APP_MCAN_EXT_ID + j, so j = 3 gives 0xD3; the mask keeps the
       value within 29 bits. */
    txMsg->id = (APP_MCAN_EXT_ID + j) & 0x1FFFFFFFU;
    txMsg->xtd = 1U;
    txMsg->fdf = 0U;
    /* A DLC of 8 in a classic frame means 8 data bytes, which matches APP_MCAN_CLASSIC_BYTES used
       in the build loop and the comparison. */
    txMsg->dlc = 8U;
    for (uint32_t i = 0U; i < APP_MCAN_CLASSIC_BYTES; i++) {
        txMsg->data[i] = (uint8_t)i;
    }
}

void canselftestpoll_main(void *args)
{
    (void)args;
    /* There is one extended filter per frame, and filter i has efid1 equal to the identifier frame
       i carries. */
    MCAN_ExtMsgIDFilterElement extFilt[APP_MCAN_FRAMES];
    MCAN_TxBufElement txMsg[APP_MCAN_FRAMES];
    MCAN_RxBufElement rxMsg;
    MCAN_RxFIFOStatus fifoStatus;
    App_McanLayout layout;
    int32_t testStatus = SystemP_SUCCESS;

    Drivers_open();
    (void)Board_driversOpen();
    DebugP_log("[MCAN] Loopback Polling mode, application started ...\r\n");

    const uint32_t base = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(APP_MCAN_BASE_ADDR);
    MCAN_initMsgRamConfigParams(&layout.ram);
    /* lse equals the filter count, so App_mcanConfig installs exactly these five extended filters. */
    layout.ram.lse = APP_MCAN_FRAMES;
    layout.ram.txFIFOCnt = APP_MCAN_FRAMES;
    layout.ram.rxFIFO0Cnt = APP_MCAN_FRAMES;
    for (uint32_t i = 0U; i < APP_MCAN_FRAMES; i++) {
        extFilt[i].efid1 = APP_MCAN_EXT_ID + i;
        extFilt[i].efid2 = 0x1FFFFFFFU;
        extFilt[i].eft = 2U;
        extFilt[i].efec = 1U;
    }
    layout.extFilt = extFilt;
    layout.stdFilt = NULL;
    /* Classic operation (fdMode 0) with internal loopback. App_mcanConfig recomputes the
       message-RAM offsets from the counts set above. */
    App_mcanConfig(base, 0U, &layout, 1U);

    /* A failure ends the current iteration and all later ones, and leaves testStatus failed for
       the verdict. */
    for (uint32_t iter = 0U; (iter < APP_MCAN_ITERATIONS) && (testStatus == SystemP_SUCCESS); iter++) {
        for (uint32_t j = 0U; j < APP_MCAN_FRAMES; j++) {
            App_mcanBuildFrame(&txMsg[j], j);
            /* Frame j goes to TX FIFO index j and is requested by index j, so its completion shows
               as bit j of the transmission status. */
            MCAN_writeMsgRam(base, MCAN_MEM_TYPE_FIFO, j, &txMsg[j]);
            const int32_t status = MCAN_txBufAddReq(base, j);
            DebugP_assert(status == RGL_PASS);
            const uint32_t deadline = App_mcanDeadline();
            /* The wait can end by timeout as well as by completion, so the status is read again
               below to decide which happened. */
            while (((MCAN_getTxBufTransmissionStatus(base) & (1U << j)) == 0U) && (App_mcanTimedOut(deadline) == 0U)) {
            }
            if ((MCAN_getTxBufTransmissionStatus(base) & (1U << j)) == 0U) {
                DebugP_logError("Frame %u was not sent within %u ms\r\n", (unsigned)j, (unsigned)APP_MCAN_WAIT_MS);
                testStatus = SystemP_FAILED;
                break;
            }
            App_mcanCheckProtocolStatus(base);
        }
        if (testStatus != SystemP_SUCCESS) {
            break;
        }
        /* Reading starts only once RX FIFO 0 holds all five frames; a partial fill left at the
           deadline fails the run. */
        const uint32_t deadline = App_mcanDeadline();
        do {
            /* num = 0 selects RX FIFO 0 for the status read. */
            fifoStatus.num = 0U;
            MCAN_getRxFIFOStatus(base, &fifoStatus);
        } while ((fifoStatus.fillLvl != APP_MCAN_FRAMES) && (App_mcanTimedOut(deadline) == 0U));
        if (fifoStatus.fillLvl != APP_MCAN_FRAMES) {
            DebugP_logError("%u of %u frames received within %u ms\r\n", (unsigned)fifoStatus.fillLvl,
                            (unsigned)APP_MCAN_FRAMES, (unsigned)APP_MCAN_WAIT_MS);
            testStatus = SystemP_FAILED;
            break;
        }
        /* Frame k is compared with txMsg[k], so this relies on frames leaving the FIFO in the
           order they were sent. Acknowledging getIdx after each read frees that element, so the
           next status read names the following frame. */
        for (uint32_t k = 0U; k < APP_MCAN_FRAMES; k++) {
            App_mcanCheckErrCounters(base);
            fifoStatus.num = 0U;
            MCAN_getRxFIFOStatus(base, &fifoStatus);
            MCAN_readMsgRam(base, MCAN_MEM_TYPE_FIFO, 0U, 0U, &rxMsg);
            (void)MCAN_writeRxFIFOAck(base, 0U, fifoStatus.getIdx);
            /* The full 29-bit mask is used because the identifiers are extended. */
            App_mcanCompareMsg(&txMsg[k], &rxMsg, 0x1FFFFFFFU, APP_MCAN_CLASSIC_BYTES);
        }
    }

    if (testStatus == SystemP_SUCCESS) {
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }
    Board_driversClose();
    Drivers_close();
}
