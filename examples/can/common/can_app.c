/* Shared parts of the CAN programs that drive the register layer directly. */
#include "can_app.h"

#include <kernel/dpl/AddrTranslateP.h>
#include <hw_access.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

#ifndef FALSE
#define FALSE (0)
#endif

#define APP_MCAN_INTR_NUM (37U)
/* This source is switched off again in App_mcanEnableIntr after every source has been enabled. */
#define APP_MCAN_INTR_BIT29 (0x20000000U)
#define APP_MCAN_ITERATIONS (10U)
/* The standard identifier is shared by the filter and every frame App_mcanIrqExchange sends. */
#define APP_MCAN_STD_ID (0xC0U)

/* Last-error codes that report no error: none, and unchanged since the last read. */
#define APP_MCAN_LEC_NO_ERROR (0U)
#define APP_MCAN_LEC_NO_CHANGE (7U)

/* App_mcanIntrISR reads this base address, so it is set before App_mcanEnableIntr lets the
   controller raise interrupts. */
uint32_t gMcanBaseAddr;
/* Binary semaphores are posted by the ISR and pended by App_mcanIrqExchange, which constructs them
   and destroys them on each call. */
static SemaphoreP_Object gMcanTxDoneSem;
static SemaphoreP_Object gMcanRxDoneSem;
static HwiP_Object gMcanHwiObject;

void App_mcanInitMsgRamConfigParams(MCAN_MsgRAMConfigParams *ram)
{
    const int32_t status = MCAN_calcMsgRamParamsStartAddr(ram);
    DebugP_assert(status == RGL_PASS);
}

void App_mcanConfig(uint32_t base, uint32_t fdMode, App_McanLayout *layout, uint32_t loopback)
{
    MCAN_InitParams initParams;
    MCAN_ConfigParams configParams;
    MCAN_BitTimingParams bitTimes;

    MCAN_initOperModeParams(&initParams);
    initParams.fdMode = fdMode;
    initParams.brsEnable = fdMode;
    MCAN_initGlobalFilterConfigParams(&configParams);
    MCAN_initSetBitTimeParams(&bitTimes);
    /* Any offsets the caller left in layout->ram are overwritten with ones computed from its
       counts. */
    App_mcanInitMsgRamConfigParams(&layout->ram);

    /* The message RAM must finish initialising before configuration starts; this spins with no
       timeout. */
    while (MCAN_isMemInitDone(base) == 0U) {
    }
    /* The configuration calls below are made only after SW init mode is confirmed, so the
       controller is not running while they are written. */
    MCAN_setOpMode(base, MCAN_OPERATION_MODE_SW_INIT);
    while (MCAN_getOpMode(base) != MCAN_OPERATION_MODE_SW_INIT) {
    }
    (void)MCAN_init(base, &initParams);
    (void)MCAN_config(base, &configParams);
    (void)MCAN_setBitTime(base, &bitTimes);
    (void)MCAN_msgRAMConfig(base, &layout->ram);
    (void)MCAN_setExtIDAndMask(base, 0x1FFFFFFFU);
    /* layout->extFilt must hold at least lse elements and layout->stdFilt at least lss elements;
       each filter i is written to slot i. */
    for (uint32_t i = 0U; i < layout->ram.lse; i++) {
        MCAN_addExtMsgIDFilter(base, i, &layout->extFilt[i]);
    }
    for (uint32_t i = 0U; i < layout->ram.lss; i++) {
        MCAN_addStdMsgIDFilter(base, i, &layout->stdFilt[i]);
    }
    if (loopback != 0U) {
        MCAN_lpbkModeEnable(base, MCAN_LPBK_MODE_INTERNAL, 1U);
    }
    /* Normal operation starts only after the filters and loopback are in place, and the wait
       returns once the mode is confirmed. */
    MCAN_setOpMode(base, MCAN_OPERATION_MODE_NORMAL);
    while (MCAN_getOpMode(base) != MCAN_OPERATION_MODE_NORMAL) {
    }
}

uint32_t App_mcanDeadline(void)
{
    /* The deadline is the current tick count plus APP_MCAN_WAIT_MS (100 ms) converted to ticks. */
    return ClockP_getTicks() + ClockP_usecToTicks(APP_MCAN_WAIT_MS * 1000U);
}

uint32_t App_mcanTimedOut(uint32_t deadline)
{
    /* A signed difference survives counter wrap. With deadline 0xFFFFFFF0 and ticks wrapped to
       0x10, the difference is 0x20 > 0, so it has timed out. With ticks at 0xFFFFFFE0 the
       difference is -0x10, so it has not. */
    return ((int32_t)(ClockP_getTicks() - deadline) > 0) ? 1U : 0U;
}

void App_mcanEnableIntr(uint32_t base)
{
    MCAN_enableIntr(base, MCAN_INTR_MASK_ALL, 1U);
    MCAN_enableIntr(base, APP_MCAN_INTR_BIT29, 0U);
    MCAN_selectIntrLine(base, MCAN_INTR_MASK_ALL, MCAN_INTR_LINE_NUM_0);
    MCAN_enableIntrLine(base, MCAN_INTR_LINE_NUM_0, 1U);
}

void App_mcanCheckProtocolStatus(uint32_t base)
{
    MCAN_ProtocolStatus protStatus;
    MCAN_getProtocolStatus(base, &protStatus);
    /* Codes 0 and 7 pass for both lastErrCode and dlec; any other code, or pxe set, stops at the
       assertion. */
    if (((protStatus.lastErrCode != APP_MCAN_LEC_NO_ERROR) && (protStatus.lastErrCode != APP_MCAN_LEC_NO_CHANGE)) ||
        ((protStatus.dlec != APP_MCAN_LEC_NO_ERROR) && (protStatus.dlec != APP_MCAN_LEC_NO_CHANGE)) ||
        (protStatus.pxe == 1U)) {
        DebugP_assert(FALSE);
    }
}

void App_mcanCheckErrCounters(uint32_t base)
{
    MCAN_ErrCntStatus errCounter;
    MCAN_getErrCounters(base, &errCounter);
    /* The check fails if either the receive error counter or the error log counter is nonzero. */
    DebugP_assert((0U == errCounter.recErrCnt) && (0U == errCounter.canErrLogCnt));
}

void App_mcanCompareMsg(const MCAN_TxBufElement *txMsg, const MCAN_RxBufElement *rxMsg, uint32_t idMask,
                        uint32_t bytes)
{
    /* Only identifier bits inside idMask are compared; bytes past `bytes` are not checked. */
    if ((txMsg->id & idMask) != (rxMsg->id & idMask)) {
        DebugP_logError("Message ID mismatch !!!\r\n");
        DebugP_assert(FALSE);
    }
    for (uint32_t i = 0U; i < bytes; i++) {
        if (txMsg->data[i] != rxMsg->data[i]) {
            DebugP_logError("Data mismatch !!!\r\n");
            DebugP_assert(FALSE);
        }
    }
}

/* The ISR clears exactly the bits it read, then posts per source. Because the semaphores are
   binary, several posts before a pend count as one. */
static void App_mcanIntrISR(void *arg)
{
    (void)arg;
    const uint32_t intrStatus = MCAN_getIntrStatus(gMcanBaseAddr);
    MCAN_clearIntrStatus(gMcanBaseAddr, intrStatus);
    if ((intrStatus & MCAN_INTR_SRC_TRANS_COMPLETE) != 0U) {
        SemaphoreP_post(&gMcanTxDoneSem);
    }
    if ((intrStatus & MCAN_INTR_SRC_DEDICATED_RX_BUFF_MSG) != 0U) {
        SemaphoreP_post(&gMcanRxDoneSem);
    }
}

void App_mcanIrqExchange(uint32_t loopback)
{
    static const MCAN_StdMsgIDFilterElement stdFilt = {0U, APP_MCAN_STD_ID, 7U, 0U};
    App_McanLayout layout;
    MCAN_TxBufElement txMsg;
    MCAN_RxBufElement rxMsg;
    MCAN_RxNewDataStatus newDataStatus;
    HwiP_Params hwiPrms;
    int32_t testStatus = SystemP_SUCCESS;
    /* Each pend below waits at most APP_MCAN_WAIT_MS. */
    const uint32_t waitTicks = ClockP_usecToTicks(APP_MCAN_WAIT_MS * 1000U);

    int32_t status = SemaphoreP_constructBinary(&gMcanTxDoneSem, 0U);
    DebugP_assert(SystemP_SUCCESS == status);
    status = SemaphoreP_constructBinary(&gMcanRxDoneSem, 0U);
    DebugP_assert(SystemP_SUCCESS == status);
    HwiP_Params_init(&hwiPrms);
    hwiPrms.intNum = APP_MCAN_INTR_NUM;
    hwiPrms.callback = &App_mcanIntrISR;
    status = HwiP_construct(&gMcanHwiObject, &hwiPrms);
    DebugP_assert(status == SystemP_SUCCESS);

    gMcanBaseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(APP_MCAN_BASE_ADDR);
    MCAN_initMsgRamConfigParams(&layout.ram);
    /* One standard filter and one TX buffer. */
    layout.ram.lss = 1U;
    layout.ram.txBufCnt = 1U;
    layout.stdFilt = &stdFilt;
    layout.extFilt = NULL;
    App_mcanConfig(gMcanBaseAddr, 1U, &layout, loopback);
    App_mcanEnableIntr(gMcanBaseAddr);

    for (uint32_t iter = 0U; iter < APP_MCAN_ITERATIONS; iter++) {
        MCAN_initTxBufElement(&txMsg);
        /* The standard identifier sits in bits 18 to 28: 0xC0 << 18 = 0x3000000, which is also
           what mask 0x1FFC0000 selects in the comparison. */
        txMsg.id = (uint32_t)(APP_MCAN_STD_ID << 18U);
        txMsg.xtd = 0U;
        txMsg.fdf = 1U;
        /* In an FD frame, DLC 15 means 64 bytes, matching MCAN_MAX_PAYLOAD_BYTES. */
        txMsg.dlc = 15U;
        for (uint32_t i = 0U; i < MCAN_MAX_PAYLOAD_BYTES; i++) {
            txMsg.data[i] = (uint8_t)i;
        }
        status = MCAN_txBufTransIntrEnable(gMcanBaseAddr, 0U, 1U);
        DebugP_assert(status == RGL_PASS);
        MCAN_writeMsgRam(gMcanBaseAddr, MCAN_MEM_TYPE_BUF, 0U, &txMsg);
        status = MCAN_txBufAddReq(gMcanBaseAddr, 0U);
        DebugP_assert(status == RGL_PASS);
        /* Transmission is awaited first and reception second; a timeout at either step breaks out
           with the failure verdict. */
        if (SemaphoreP_pend(&gMcanTxDoneSem, waitTicks) != SystemP_SUCCESS) {
            DebugP_logError("Frame %u was not sent within %u ms\r\n", (unsigned)iter, (unsigned)APP_MCAN_WAIT_MS);
            testStatus = SystemP_FAILED;
            break;
        }
        App_mcanCheckProtocolStatus(gMcanBaseAddr);
        if (SemaphoreP_pend(&gMcanRxDoneSem, waitTicks) != SystemP_SUCCESS) {
            DebugP_logError("Frame %u was not received within %u ms\r\n", (unsigned)iter,
                            (unsigned)APP_MCAN_WAIT_MS);
            testStatus = SystemP_FAILED;
            break;
        }
        App_mcanCheckErrCounters(gMcanBaseAddr);
        MCAN_getNewDataStatus(gMcanBaseAddr, &newDataStatus);
        /* Clearing the flags that were read lets the next iteration see a new arrival in RX buffer
           0, which is bit 0 of statusLow. */
        MCAN_clearNewDataStatus(gMcanBaseAddr, &newDataStatus);
        if ((newDataStatus.statusLow & 1U) != 0U) {
            MCAN_readMsgRam(gMcanBaseAddr, MCAN_MEM_TYPE_BUF, 0U, 0U, &rxMsg);
        } else {
            DebugP_assert(FALSE);
        }
        App_mcanCompareMsg(&txMsg, &rxMsg, 0x1FFC0000U, MCAN_MAX_PAYLOAD_BYTES);
    }

    /* The teardown also runs after a break, so a failed run still destroys the interrupt and
       semaphores before the verdict. */
    HwiP_destruct(&gMcanHwiObject);
    SemaphoreP_destruct(&gMcanTxDoneSem);
    SemaphoreP_destruct(&gMcanRxDoneSem);
    if (testStatus == SystemP_SUCCESS) {
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }
}
