/*
 * The low-level driver with EDMA in internal loopback: ten 64-byte FD frames
 * with a 29-bit identifier, sent from one array (EDMA places each following
 * frame in TX buffer 0) and received into another (EDMA copies each receive
 * element out of RX buffer 0).
 */
#include <stdint.h>
#include <string.h>

#include <drivers/canfd/canfd_lld.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

/* Both message objects filter this one 29-bit identifier, because the start and end identifiers
   are equal. */
#define APP_CANFD_MSG_ID (670U)
#define APP_CANFD_FRAMES (10U)
#define APP_CANFD_FRAME_BYTES (64U)
/* Each receive element is 72 bytes: an 8-byte header followed by 64 data bytes, the layout
   App_canfdCompare relies on. */
#define APP_CANFD_ELEMENT_BYTES (72U)
#define APP_CANFD_HEADER_BYTES (8U)
/* Interrupt line bound to CANFD_lld_int0Isr in canselftestdmalow_main. */
#define APP_CANFD_INTR_NUM (37U)
/* Both channels go in slot 0 of gCanfdEdmaChConfig. */
#define APP_CANFD_EDMA_RX_CH (10U)
#define APP_CANFD_EDMA_TX_CH (8U)
/* How long the program waits for a frame's completion before it gives up
 * with the failure verdict (a frame takes well under 1 ms). */
#define APP_CANFD_WAIT_MS (100U)

CANFDLLD_Object gCanfdObj;
CANFDLLD_EdmaChConfig gCanfdEdmaChConfig;
CANFDLLD_MessageObject rxMsgObject;
CANFDLLD_MessageObject txMsgObject;
/* Ten 64-byte frames back to back (640 bytes). rxData holds ten whole receive elements (720
   bytes). */
uint8_t txData[APP_CANFD_FRAMES * APP_CANFD_FRAME_BYTES];
uint8_t rxData[APP_CANFD_FRAMES * APP_CANFD_ELEMENT_BYTES];
/* Set by the completion callbacks and polled by the main flow; volatile, so each poll rereads
   memory. */
volatile uint32_t gTxDoneFlag = 0U;
volatile uint32_t gRxDoneFlag = 0U;
/* Counts the follow-up frames triggered after the first transfer. */
volatile uint32_t iterationCount = 0U;
static HwiP_Object gMcanHwiObject;

/* Copied into gCanfdObj.initParams before CANFD_lld_init, with FD mode and bit-rate switching
   enabled. */
static const CANFDLLD_MCANInitParams MCANAppInitParams = {
    .fdMode = 1U,
    .brsEnable = 1U,
    .darEnable = 1U,
    .wkupReqEnable = 1U,
    .autoWkupEnable = 1U,
    .tdcEnable = 1U,
    .tdcConfig = {.tdcf = 0U, .tdco = 8U},
    .wdcPreload = 0U,
    .tsPrescalar = 0U,
    .timeoutPreload = 0U,
    .filterConfig = {.rrfe = 1U, .rrfs = 1U, .anfe = 3U, .anfs = 3U},
    .msgRAMConfig = {.lss = 127U, .lse = 64U, .txBufNum = 32U, .txFIFOSize = 0U, .rxFIFO0size = 64U,
                     .rxFIFO1size = 64U},
    .eccConfig = {.enable = 1U, .enableChk = 1U, .enableRdModWr = 1U},
    .errInterruptEnable = 1U,
    .dataInterruptEnable = 1U,
};

/* Weak, so a strong definition elsewhere replaces it. Only txMsgObject's completion sets the flag,
   which the main flow clears before each trigger. */
__attribute__((weak)) void CANFD_dmaTxCompletionCallback(CANFDLLD_MsgObjHandle msgObj, void *data,
                                                         uint32_t completionType)
{
    (void)data;
    (void)completionType;
    if (msgObj == &txMsgObject) {
        gTxDoneFlag = 1U;
    }
}

/* Counts every receive completion for rxMsgObject; the main flow waits until this reaches ten. */
__attribute__((weak)) void CANFD_dmaRxCompletionCallback(CANFDLLD_MsgObjHandle msgObj, void *data,
                                                         uint32_t completionType)
{
    (void)data;
    (void)completionType;
    if (msgObj == &rxMsgObject) {
        gRxDoneFlag++;
    }
}

/* Waits until the callbacks have brought `counter` to `value`; SystemP_TIMED_OUT
 * when APP_CANFD_WAIT_MS pass first. */
static int32_t App_canfdWait(volatile uint32_t *counter, uint32_t value)
{
    /* Elapsed time uses unsigned subtraction, so a wrap of the tick counter during the wait still
       yields the right difference. */
    const uint32_t start = ClockP_getTicks();
    /* 100 ms, converted to ticks once (100000 µs). */
    const uint32_t limit = ClockP_usecToTicks(APP_CANFD_WAIT_MS * 1000U);
    while (*counter != value) {
        if ((ClockP_getTicks() - start) > limit) {
            return SystemP_TIMED_OUT;
        }
    }
    return SystemP_SUCCESS;
}

static int32_t App_canfdCompare(void)
{
    /* Frame k's data sits at txData[64k] and rxData[72k + 8]; for example, k = 2 compares
       txData[128..191] with rxData[152..215]. */
    for (uint32_t k = 0U; k < APP_CANFD_FRAMES; k++) {
        if (memcmp(&txData[k * APP_CANFD_FRAME_BYTES],
                   &rxData[k * APP_CANFD_ELEMENT_BYTES + APP_CANFD_HEADER_BYTES], APP_CANFD_FRAME_BYTES) != 0) {
            return SystemP_FAILED;
        }
    }
    return SystemP_SUCCESS;
}

void canselftestdmalow_main(void *args)
{
    (void)args;
    HwiP_Params hwiPrms;
    CANFDLLD_MCANLoopbackCfgParams loopback = {.enable = 1U, .mode = CANFDLLD_MCANLoopBackMode_INTERNAL};
    const CANFDLLD_OptionTLV option = {.type = CANFDLLD_Option_MCAN_LOOPBACK,
                                       .length = (int32_t)sizeof(loopback),
                                       .value = &loopback};
    const CANFDLLD_MCANBitTimingParams bitTimes = {.nomBrp = 4U,  .nomPropSeg = 8U, .nomPseg1 = 6U,
                                                   .nomPseg2 = 5U, .nomSjw = 1U,     .dataBrp = 2U,
                                                   .dataPropSeg = 2U, .dataPseg1 = 2U, .dataPseg2 = 3U,
                                                   .dataSjw = 1U};

    Drivers_open();
    (void)Board_driversOpen();
    DebugP_log("[MCAN] Loopback DMA mode, application started ...\r\n");

    for (uint32_t i = 0U; i < sizeof(txData); i++) {
        /* Each byte holds its index modulo 256, so frame k starts with the value 64k modulo 256;
           for example, frame 5 starts at 64. */
        txData[i] = (uint8_t)i;
    }
    memset(rxData, 0, sizeof(rxData));
    /* Cleared before any frame is sent, so the first wait sees only this run's completion. */
    gTxDoneFlag = 0U;

    /* The object is zeroed, then given its registers, parameters and DMA handle and channels, all
       of which must be set before CANFD_lld_init. */
    memset(&gCanfdObj, 0, sizeof(gCanfdObj));
    gCanfdObj.regBaseAddress = MCAN_BASE_ADDR;
    gCanfdObj.state = CANFDLLD_DriverState_UNINIT;
    gCanfdObj.initParams = MCANAppInitParams;
    gCanfdObj.canfdDmaHandle = gEdmaHandle[0];
    gCanfdEdmaChConfig.edmaRxChId[0] = APP_CANFD_EDMA_RX_CH;
    gCanfdEdmaChConfig.edmaTxChId[0] = APP_CANFD_EDMA_TX_CH;
    gCanfdObj.canfdDmaChCfg = &gCanfdEdmaChConfig;

    if (CANFD_lld_init(&gCanfdObj) != 0) {
        DebugP_log("Error: CANFD Module Initialization failed \n");
        return;
    }
    /* The interrupt is installed after init and before any message object or transfer exists. */
    HwiP_Params_init(&hwiPrms);
    hwiPrms.intNum = APP_CANFD_INTR_NUM;
    hwiPrms.callback = &CANFD_lld_int0Isr;
    hwiPrms.args = &gCanfdObj;
    const int32_t status = HwiP_construct(&gMcanHwiObject, &hwiPrms);
    DebugP_assert(status == SystemP_SUCCESS);
    if (CANFD_lld_configBitTime(&gCanfdObj, &bitTimes) != 0) {
        DebugP_log("Error: CANFD Module configure bit time failed \n");
        return;
    }
    /* Internal loopback returns each sent frame to this node, so no other bus node is needed. */
    if (CANFD_lld_setOptions(&gCanfdObj, &option) != 0) {
        DebugP_log("Error: CANFD set option Loopback failed \n");
        return;
    }

    rxMsgObject.direction = CANFDLLD_Direction_RX;
    rxMsgObject.msgIdType = CANFDLLD_MCANXidType_29_BIT;
    rxMsgObject.startMsgId = APP_CANFD_MSG_ID;
    rxMsgObject.endMsgId = APP_CANFD_MSG_ID;
    rxMsgObject.enableDmaMode = 1U;
    if (CANFD_lld_createMsgObject(&gCanfdObj, &rxMsgObject) != 0) {
        DebugP_log("Error: CANFD create Rx message object failed\n");
        return;
    }
    txMsgObject.direction = CANFDLLD_Direction_TX;
    txMsgObject.msgIdType = CANFDLLD_MCANXidType_29_BIT;
    txMsgObject.startMsgId = APP_CANFD_MSG_ID;
    txMsgObject.endMsgId = APP_CANFD_MSG_ID;
    txMsgObject.enableDmaMode = 1U;
    if (CANFD_lld_createMsgObject(&gCanfdObj, &txMsgObject) != 0) {
        DebugP_log("Error: CANFD create Tx message object failed\n");
        return;
    }

    /* Receive DMA is armed for all ten frames before the first write, so no looped-back frame
       arrives before its destination is set. */
    if (CANFD_lld_readDmaConfig(&rxMsgObject, rxData, APP_CANFD_FRAMES) != 0) {
        DebugP_log("Error: CANFD read dma config failed\n");
        return;
    }
    /* Starts the first frame; each later frame is sent by CANFD_lld_writeDmaTriggerNext in the
       loop below. */
    if (CANFD_lld_writeDma(&txMsgObject, APP_CANFD_MSG_ID, CANFDLLD_MCANFrameType_FD, APP_CANFD_FRAME_BYTES,
                           APP_CANFD_FRAMES, txData) != 0) {
        DebugP_log("Error: CANFD write dma config failed\n");
        return;
    }
    /* Nine passes: each one waits for a frame's transmit completion and then triggers the next
       frame, so the first frame plus nine triggers make ten. */
    while (iterationCount != (APP_CANFD_FRAMES - 1U)) {
        if (App_canfdWait(&gTxDoneFlag, 1U) != SystemP_SUCCESS) {
            DebugP_log("Error: CANFD transmission for iteration %d timed out \r\n", (int)iterationCount);
            DebugP_log("Some tests have failed!!\r\n");
            return;
        }
        /* Cleared before the trigger, so a completion that arrives right after the trigger is not
           erased. */
        gTxDoneFlag = 0U;
        if (CANFD_lld_writeDmaTriggerNext(&txMsgObject) != 0) {
            DebugP_log("Error: CANFD transmit next data for iteration %d failed \n", (int)iterationCount);
            return;
        }
        iterationCount++;
    }
    /* The tenth frame's transmit completion is not awaited; this wait covers it by requiring all
       ten receive completions. */
    if (App_canfdWait(&gRxDoneFlag, APP_CANFD_FRAMES) != SystemP_SUCCESS) {
        DebugP_log("Error: CANFD reception timed out after %d frames \r\n", (int)gRxDoneFlag);
        DebugP_log("Some tests have failed!!\r\n");
        return;
    }
    /* Runs only after all ten elements have been copied into rxData. */
    DebugP_assert(App_canfdCompare() == SystemP_SUCCESS);
    /* Both message objects are deleted before CANFD_lld_deInit. */
    if (CANFD_lld_deleteMsgObject(&txMsgObject) != 0) {
        DebugP_log("Error: CANFD delete Tx message object failed \n");
        return;
    }
    if (CANFD_lld_deleteMsgObject(&rxMsgObject) != 0) {
        DebugP_log("Error: CANFD delete Rx message object failed \n");
        return;
    }
    if (CANFD_lld_deInit(&gCanfdObj) != 0) {
        DebugP_log("Error: CANFD deinit failed \n");
        return;
    }
    DebugP_log("[MCAN] Internal loopback testing for %d iterations Passed\n", (int)iterationCount);
    DebugP_log("All tests have passed!!\r\n");
}
