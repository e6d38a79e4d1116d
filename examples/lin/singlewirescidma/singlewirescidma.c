/*
 * SCI multi-buffer mode in internal loopback with DMA: 256 bytes leave
 * through the transmit data bytes and come back through the receive data
 * bytes, 8 per frame, moved by two EDMA channels on the module's DMA
 * requests (channel 7 transmit, channel 6 receive).
 */
#include <stdint.h>

#include <drivers/edma/edma.h>
#include <drivers/lin/lin.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"
#include "hw_access.h"

#define APP_LIN_BASE_ADDR (LIN_BASE_ADDR)
/* The receive channel reads this fixed address for every frame (source B index 0), and the
   transmit channel writes its fixed counterpart below. */
#define APP_LIN_RX_BYTES_ADDR (0x53000064U) /* receive data bytes, bus address */
#define APP_LIN_TX_BYTES_ADDR (0x53000074U) /* transmit data bytes, bus address */
/* gDmaRxCh and gDmaTxCh start with these numbers before allocation: channel 6 serves the module's
   receive request and 7 its transmit request. */
#define APP_LIN_DMA_RX_CH (6U)
#define APP_LIN_DMA_TX_CH (7U)
/* Receive and transmit use separate event queues, 0 and 1. */
#define APP_LIN_DMA_RX_QUEUE (0U)
#define APP_LIN_DMA_TX_QUEUE (1U)
#define APP_LIN_FRAME_BYTES (8U)
/* 128 halfwords make 256 bytes, which is 32 frames of 8 bytes. */
#define APP_LIN_ELEMENTS (128U)
/* Frames per direction: 128 × 2 / 8 = 32, used as each channel's B count and as the target for
   rx_int and tx_int. */
#define APP_LIN_FRAMES ((APP_LIN_ELEMENTS * 2U) / APP_LIN_FRAME_BYTES) /* 32 */

/* The DMA moves bytes, so each 16-bit entry crosses the bus as two bytes; the end check compares
   them as halfwords. */
static uint16_t sData[APP_LIN_ELEMENTS];
static uint16_t rData[APP_LIN_ELEMENTS];
/* Frames finished per channel, raised by the completion callbacks and polled by the main function
   until both reach 32. */
volatile uint16_t rx_int = 0U;
volatile uint16_t tx_int = 0U;

static uint32_t gEdmaBaseAddr;
static uint32_t gEdmaRegionId;
static uint32_t gDmaRxCh = APP_LIN_DMA_RX_CH;
static uint32_t gDmaTxCh = APP_LIN_DMA_TX_CH;
/* Let the allocator choose completion codes and parameter sets; allocChannel overwrites these with
   the chosen numbers. */
static uint32_t gTccRx = EDMA_RESOURCE_ALLOC_ANY;
static uint32_t gTccTx = EDMA_RESOURCE_ALLOC_ANY;
static uint32_t gParamRx = EDMA_RESOURCE_ALLOC_ANY;
static uint32_t gParamTx = EDMA_RESOURCE_ALLOC_ANY;
static Edma_IntrObject gIntrObjRx;
static Edma_IntrObject gIntrObjTx;

/*
 * Frames a channel has moved, from what is left of its parameter set's
 * arrays: two completions that arrive before the completion interrupt is
 * served share one completion code, so counting callbacks could miss a
 * frame.
 */
static uint16_t framesMoved(uint32_t param)
{
    /* Word 8 of an EDMA parameter set holds the A count in its low half and the remaining B count
       in its high half; after 5 of 32 frames B is 27, giving 5. */
    const uint32_t counts = HW_RD_REG32_RAW(gEdmaBaseAddr + EDMA_ParamSet(param) + 8U);
    return (uint16_t)(APP_LIN_FRAMES - (counts >> 16));
}

static void dmaRx(Edma_IntrHandle intrHandle, void *args)
{
    (void)intrHandle;
    (void)args;
    const uint16_t moved = framesMoved(gParamRx);
    /* The count jumps to the hardware figure when that is ahead, otherwise it still rises by one:
       from 3, a reading of 5 gives 5 and a reading of 3 gives 4. */
    rx_int = (moved > rx_int) ? moved : (uint16_t)(rx_int + 1U);
}

static void dmaTx(Edma_IntrHandle intrHandle, void *args)
{
    (void)intrHandle;
    (void)args;
    const uint16_t moved = framesMoved(gParamTx);
    tx_int = (moved > tx_int) ? moved : (uint16_t)(tx_int + 1U);
}

/* SCI mode: idle-line, one stop bit, no parity, multi-buffer frames of eight
 * 8-bit characters, internal loopback, no interrupts. */
static void configureSCIMode(uint32_t base)
{
    /* All SCI settings are made while the module is held in software reset and take hold on
       leaving it. */
    LIN_enterSoftwareReset(base);
    LIN_enableSCIMode(base);
    LIN_setSCICommMode(base, LIN_COMM_SCI_IDLELINE);
    LIN_setSCIStopBits(base, LIN_SCI_STOP_ONE);
    LIN_disableSCIParity(base);
    LIN_enableMultibufferMode(base);
    LIN_setDebugSuspendMode(base, LIN_DEBUG_COMPLETE);
    LIN_setSCICharLength(base, 8U);
    /* Eight characters per frame matches aCnt in setParam, so one DMA request moves exactly one
       frame. */
    LIN_setSCIFrameLength(base, APP_LIN_FRAME_BYTES);
    LIN_setBaudRatePrescaler(base, 26U, 2U);
    LIN_enableIntLoopback(base);
    LIN_exitSoftwareReset(base);
}

/* Each module DMA request moves one array of aCnt bytes; bCnt arrays make the whole buffer, with
   the memory side stepping by 8 bytes and the register side by 0. */
static void setParam(uint32_t param, uint32_t tcc, uint32_t src, uint32_t dst, int16_t srcBIdx, int16_t destBIdx)
{
    EDMACCPaRAMEntry prm;
    EDMACCPaRAMEntry_init(&prm);
    prm.srcAddr = src;
    prm.destAddr = dst;
    prm.aCnt = (uint16_t)APP_LIN_FRAME_BYTES;
    prm.bCnt = (uint16_t)APP_LIN_FRAMES;
    prm.cCnt = 1U;
    prm.bCntReload = (uint16_t)APP_LIN_FRAMES;
    prm.srcBIdx = srcBIdx;
    prm.destBIdx = destBIdx;
    prm.srcCIdx = 0;
    prm.destCIdx = 0;
    /* No link: after 32 frames the set is not reloaded and the channel stops. */
    prm.linkAddr = EDMA_LINK_NONE;
    /* Both the final and the intermediate completion interrupts are enabled, so a callback follows
       each frame rather than only the last. */
    prm.opt = ((tcc << EDMA_OPT_TCC_SHIFT) & EDMA_OPT_TCC_MASK) | EDMA_OPT_TCINTEN_MASK | EDMA_OPT_ITCINTEN_MASK;
    EDMASetPaRAM(gEdmaBaseAddr, param, &prm);
}

static void allocChannel(uint32_t *ch, uint32_t *tcc, uint32_t *param)
{
    /* Every failed allocation is caught by an assertion. */
    int32_t status = EDMA_allocDmaChannel(gEdmaHandle[0], ch);
    DebugP_assert(status == SystemP_SUCCESS);
    status = EDMA_allocTcc(gEdmaHandle[0], tcc);
    DebugP_assert(status == SystemP_SUCCESS);
    status = EDMA_allocParam(gEdmaHandle[0], param);
    DebugP_assert(status == SystemP_SUCCESS);
}

static void initDMA(void)
{
    DebugP_log("[LIN] Initialization of DMA started ...\r\n");
    gEdmaBaseAddr = EDMA_getBaseAddr(gEdmaHandle[0]);
    DebugP_assert(gEdmaBaseAddr != 0);
    gEdmaRegionId = EDMA_getRegionId(gEdmaHandle[0]);
    DebugP_assert(gEdmaRegionId < SOC_EDMA_NUM_REGIONS);

    /* The receive channel is allocated first; both are then tied to their completion code,
       parameter set and queue in this region. */
    allocChannel(&gDmaRxCh, &gTccRx, &gParamRx);
    allocChannel(&gDmaTxCh, &gTccTx, &gParamTx);
    (void)EDMAConfigureChannelRegion(gEdmaBaseAddr, gEdmaRegionId, EDMA_CHANNEL_TYPE_DMA, gDmaRxCh, gTccRx, gParamRx,
                                     APP_LIN_DMA_RX_QUEUE);
    (void)EDMAConfigureChannelRegion(gEdmaBaseAddr, gEdmaRegionId, EDMA_CHANNEL_TYPE_DMA, gDmaTxCh, gTccTx, gParamTx,
                                     APP_LIN_DMA_TX_QUEUE);

    /* The EDMA reaches the buffers at their bus addresses. */
    setParam(gParamRx, gTccRx, APP_LIN_RX_BYTES_ADDR, (uint32_t)SOC_virtToPhy(rData), 0,
             (int16_t)APP_LIN_FRAME_BYTES);
    /* The transmit set reads sData 8 bytes per frame and writes each frame to the same transmit
       register address. */
    setParam(gParamTx, gTccTx, (uint32_t)SOC_virtToPhy(sData), APP_LIN_TX_BYTES_ADDR, (int16_t)APP_LIN_FRAME_BYTES,
             0);
}

static void registerCallback(Edma_IntrObject *obj, uint32_t tcc, Edma_EventCallback fxn)
{
    obj->tccNum = tcc;
    obj->cbFxn = fxn;
    obj->appData = NULL;
    const int32_t status = EDMA_registerIntr(gEdmaHandle[0], obj);
    DebugP_assert(status == SystemP_SUCCESS);
}

static void releaseChannel(uint32_t *ch, uint32_t *tcc, uint32_t *param, uint32_t queue)
{
    (void)EDMAFreeChannelRegion(gEdmaBaseAddr, gEdmaRegionId, EDMA_CHANNEL_TYPE_DMA, *ch, EDMA_TRIG_MODE_EVENT, *tcc,
                                queue);
    int32_t status = EDMA_freeDmaChannel(gEdmaHandle[0], ch);
    DebugP_assert(status == SystemP_SUCCESS);
    status = EDMA_freeTcc(gEdmaHandle[0], tcc);
    DebugP_assert(status == SystemP_SUCCESS);
    status = EDMA_freeParam(gEdmaHandle[0], param);
    DebugP_assert(status == SystemP_SUCCESS);
}

static void deinitDMA(void)
{
    /* Pending completion interrupts of both codes are cleared before the callbacks are
       unregistered and the channels freed. */
    EDMAClrIntrRegion(gEdmaBaseAddr, gEdmaRegionId, gTccRx);
    EDMAClrIntrRegion(gEdmaBaseAddr, gEdmaRegionId, gTccTx);
    int32_t status = EDMA_unregisterIntr(gEdmaHandle[0], &gIntrObjRx);
    DebugP_assert(status == SystemP_SUCCESS);
    status = EDMA_unregisterIntr(gEdmaHandle[0], &gIntrObjTx);
    DebugP_assert(status == SystemP_SUCCESS);
    releaseChannel(&gDmaRxCh, &gTccRx, &gParamRx, APP_LIN_DMA_RX_QUEUE);
    releaseChannel(&gDmaTxCh, &gTccTx, &gParamTx, APP_LIN_DMA_TX_QUEUE);
}

void singlewirescidma_main(void *args)
{
    (void)args;
    uint32_t error = 0U;

    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[LIN] SCI DMA mode, application started ...\r\n");
    configureSCIMode(APP_LIN_BASE_ADDR);
    initDMA();

    /* sData holds 0 to 127 and rData is zeroed, so any halfword the DMA missed shows as a
       mismatch. */
    for (uint32_t i = 0U; i < APP_LIN_ELEMENTS; i++) {
        sData[i] = (uint16_t)i;
        rData[i] = 0U;
    }
    /* Transfers start only once the receiver is idle and the transmitter has room. */
    while (!LIN_isSCIReceiverIdle(APP_LIN_BASE_ADDR)) {
    }
    while (!LIN_isSCISpaceAvailable(APP_LIN_BASE_ADDR)) {
    }

    /* Callbacks are registered before any transfer can start, so no frame completion is lost. */
    registerCallback(&gIntrObjRx, gTccRx, &dmaRx);
    registerCallback(&gIntrObjTx, gTccTx, &dmaTx);
    /* No stale request may start a transfer early. */
    EDMAClrEvtRegion(gEdmaBaseAddr, gEdmaRegionId, gDmaRxCh);
    EDMAClrEvtRegion(gEdmaBaseAddr, gEdmaRegionId, gDmaTxCh);
    (void)EDMAEnableTransferRegion(gEdmaBaseAddr, gEdmaRegionId, gDmaRxCh, EDMA_TRIG_MODE_EVENT);
    (void)EDMAEnableTransferRegion(gEdmaBaseAddr, gEdmaRegionId, gDmaTxCh, EDMA_TRIG_MODE_EVENT);
    /* Enabling the module's DMA requests comes last and starts the flow; the EDMA channels are
       already armed for events. */
    LIN_enableSCIInterrupt(APP_LIN_BASE_ADDR, LIN_INT_RX_DMA);
    LIN_enableSCIInterrupt(APP_LIN_BASE_ADDR, LIN_INT_TX_DMA);

    /* Busy-wait until both channels have reported all 32 frames. */
    while ((tx_int < APP_LIN_FRAMES) || (rx_int < APP_LIN_FRAMES)) {
    }

    /* Each of the 128 halfwords must come back unchanged; every difference adds one to error. */
    for (uint32_t i = 0U; i < APP_LIN_ELEMENTS; i++) {
        if (rData[i] != sData[i]) {
            error++;
        }
    }
    if (error != 0U) {
        DebugP_log("Test FAILED!!\r\n");
    } else {
        DebugP_log("All tests have passed!!\r\n");
    }

    /* DMA resources are released before the drivers close. */
    deinitDMA();
    Board_driversClose();
    Drivers_close();
}
