// McSPI DMA backend on the EDMA controller: per SPI channel one EDMA channel,
// completion code and parameter set per direction, paced by the channel's
// DMA requests.
#include <drivers/mcspi/mcspi.h>

#include <kernel/dpl/DebugP.h>
#include <drivers/soc/soc.h>

#include "hw_access.h"

const MCSPI_DmaFxns gMcspiDmaEdmaFxns = {
    &MCSPI_edmaOpen, &MCSPI_edmaClose, &MCSPI_edmaChInit, &MCSPI_edmaTransfer, &MCSPI_edmaStop,
};

namespace {

constexpr uint32_t kRxQueue = 1U;
constexpr uint32_t kTxQueue = 0U;
constexpr uint32_t kMaxRegion = 7U;

EDMA_Handle edmaOf(MCSPI_Handle handle)
{
    const MCSPI_DmaConfig *dma = handle->object->mcspiDmaHandle;
    const McspiDma_EdmaArgs *args = (dma != NULL) ? (const McspiDma_EdmaArgs *)dma->mcspiDmaArgs : NULL;
    return (args != NULL) ? args->drvHandle : NULL;
}

bool usesRx(uint32_t trMode) { return trMode == MCSPI_TR_MODE_TX_RX || trMode == MCSPI_TR_MODE_RX_ONLY; }
bool usesTx(uint32_t trMode) { return trMode == MCSPI_TR_MODE_TX_RX || trMode == MCSPI_TR_MODE_TX_ONLY; }

// Whether the channel holds an EDMA channel, completion code and parameter
// set for every direction its mode uses.
bool hasResources(const MCSPI_DmaChConfig *cfg, uint32_t trMode)
{
    if (cfg->isOpen != 1U) {
        return false;
    }
    if (usesRx(trMode) && (cfg->edmaRxChId == MCSPI_DMA_NONE || cfg->edmaTccRx == MCSPI_DMA_NONE ||
                           cfg->edmaRxParam == MCSPI_DMA_NONE)) {
        return false;
    }
    return !usesTx(trMode) || (cfg->edmaTxChId != MCSPI_DMA_NONE && cfg->edmaTccTx != MCSPI_DMA_NONE &&
                               cfg->edmaTxParam != MCSPI_DMA_NONE);
}

// Allocates channel, completion code and parameter set of one direction and
// hooks its completion routine; records them only when all succeeded.
int32_t setUpDirection(MCSPI_Handle handle, EDMA_Handle edma, MCSPI_DmaChConfig *cfg, uint32_t chId,
                       bool rx)
{
    uint32_t dmaCh = chId;
    uint32_t tcc = EDMA_RESOURCE_ALLOC_ANY;
    uint32_t param = EDMA_RESOURCE_ALLOC_ANY;
    int32_t status = EDMA_allocDmaChannel(edma, &dmaCh);
    status += EDMA_allocTcc(edma, &tcc);
    status += EDMA_allocParam(edma, &param);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    (void)EDMAConfigureChannelRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, EDMA_CHANNEL_TYPE_DMA, dmaCh, tcc, param,
                                     rx ? kRxQueue : kTxQueue);
    Edma_IntrObject *intr = rx ? &cfg->edmaIntrObjRx : &cfg->edmaIntrObjTx;
    intr->tccNum = tcc;
    intr->cbFxn = rx ? &MCSPI_edmaIsrRx : &MCSPI_edmaIsrTx;
    intr->appData = handle;
    const int32_t reg = EDMA_registerIntr(edma, intr);
    DebugP_assert(reg == SystemP_SUCCESS);
    if (rx) {
        cfg->edmaRxParam = param;
        cfg->edmaRxChId = dmaCh;
        cfg->edmaTccRx = tcc;
    } else {
        cfg->edmaTxParam = param;
        cfg->edmaTxChId = dmaCh;
        cfg->edmaTccTx = tcc;
    }
    return reg;
}

void releaseDirection(EDMA_Handle edma, const MCSPI_DmaChConfig *cfg, bool rx, int32_t *status)
{
    uint32_t dmaCh = rx ? cfg->edmaRxChId : cfg->edmaTxChId;
    uint32_t tcc = rx ? cfg->edmaTccRx : cfg->edmaTccTx;
    uint32_t param = rx ? cfg->edmaRxParam : cfg->edmaTxParam;
    Edma_IntrObject *intr = (Edma_IntrObject *)(rx ? &cfg->edmaIntrObjRx : &cfg->edmaIntrObjTx);
    *status += EDMA_unregisterIntr(edma, intr);
    // The channel was event-triggered: freeing it in that mode also clears
    // its event enable, so nothing stays armed for the SPI's requests.
    (void)EDMAFreeChannelRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, EDMA_CHANNEL_TYPE_DMA, dmaCh,
                                EDMA_TRIG_MODE_EVENT, tcc, rx ? kRxQueue : kTxQueue);
    EDMAClrEvtRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, dmaCh);
    if (dmaCh != MCSPI_DMA_NONE) {
        (void)EDMA_freeDmaChannel(edma, &dmaCh);
    }
    if (tcc != MCSPI_DMA_NONE) {
        (void)EDMA_freeTcc(edma, &tcc);
    }
    if (param != MCSPI_DMA_NONE) {
        (void)EDMA_freeParam(edma, &param);
    }
}

void disarm(const MCSPI_DmaChConfig *cfg, uint32_t dmaCh)
{
    if (dmaCh != MCSPI_DMA_NONE) {
        (void)EDMADisableTransferRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, dmaCh, EDMA_TRIG_MODE_EVENT);
        EDMAClrEvtRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, dmaCh);
    }
}

// Where received words go when the transaction has no receive buffer: each
// lands on this word in turn (the engine does not step its destination).
uint32_t gMcspiEdmaDiscard;

// A parameter set moving count words of w bytes; a step of 0 keeps the
// address (the data register, the default word or the discard word).
void writeParamSet(const MCSPI_DmaChConfig *cfg, uint32_t param, uint32_t tcc, uint32_t src, uint32_t dst,
                   uint32_t w, uint32_t count, int16_t srcStep, int16_t dstStep)
{
    EDMACCPaRAMEntry p;
    EDMACCPaRAMEntry_init(&p);
    p.opt = ((tcc << EDMA_OPT_TCC_SHIFT) & EDMA_OPT_TCC_MASK) | EDMA_OPT_TCINTEN_MASK;
    p.srcAddr = src;
    p.destAddr = dst;
    p.aCnt = (uint16_t)w;
    p.bCnt = (uint16_t)count;
    p.bCntReload = (uint16_t)count;
    p.cCnt = 1U;
    p.srcBIdx = srcStep;
    p.destBIdx = dstStep;
    p.linkAddr = EDMA_LINK_NONE;
    EDMASetPaRAM(cfg->edmaBaseAddr, param, &p);
}

void finish(MCSPI_Handle handle)
{
    MCSPI_Object *obj = handle->object;
    MCSPI_Transaction *transaction = obj->currTransaction;
    if (transaction == NULL) {
        return;
    }
    MCSPI_ChObject *chObj = &obj->chObj[transaction->channel];
    (void)MCSPI_edmaStop(obj, handle->attrs, chObj, transaction->channel);
    obj->currTransaction = NULL;
    if (obj->openPrms.transferMode == MCSPI_TRANSFER_MODE_CALLBACK) {
        obj->openPrms.transferCallbackFxn(handle, transaction);
    } else {
        SemaphoreP_post(&obj->transferSemObj);
    }
}

}  // namespace

extern "C" {

int32_t MCSPI_edmaOpen(void *args)
{
    (void)args;
    return SystemP_SUCCESS;
}

int32_t MCSPI_edmaChInit(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg, const MCSPI_DmaChConfig *dmaChCfg)
{
    if (handle == NULL || chCfg == NULL || dmaChCfg == NULL || chCfg->chNum >= MCSPI_MAX_NUM_CHANNELS) {
        return SystemP_FAILED;
    }
    MCSPI_DmaChConfig *cfg = &handle->object->chObj[chCfg->chNum].dmaChCfg;
    MCSPI_DmaChConfig_init(cfg);
    EDMA_Handle edma = edmaOf(handle);
    if (edma == NULL) {
        return SystemP_FAILED;
    }
    cfg->edmaBaseAddr = EDMA_getBaseAddr(edma);
    cfg->edmaRegionId = EDMA_getRegionId(edma);
    const uint32_t isEdmaInterruptEnabled = EDMA_isInterruptEnabled(edma);
    DebugP_assert(isEdmaInterruptEnabled == TRUE);
    if (cfg->edmaBaseAddr == 0U || cfg->edmaRegionId > kMaxRegion) {
        return SystemP_FAILED;
    }
    int32_t status = SystemP_SUCCESS;
    if (usesRx(chCfg->trMode)) {
        status += setUpDirection(handle, edma, cfg, dmaChCfg->edmaRxChId, true);
    }
    if (usesTx(chCfg->trMode)) {
        status += setUpDirection(handle, edma, cfg, dmaChCfg->edmaTxChId, false);
    }
    cfg->isOpen = 1U;
    return status;
}

int32_t MCSPI_edmaClose(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg)
{
    if (handle == NULL || chCfg == NULL || chCfg->chNum >= MCSPI_MAX_NUM_CHANNELS) {
        return SystemP_FAILED;
    }
    MCSPI_ChObject *chObj = &handle->object->chObj[chCfg->chNum];
    MCSPI_DmaChConfig *cfg = &chObj->dmaChCfg;
    EDMA_Handle edma = edmaOf(handle);
    int32_t status = SystemP_SUCCESS;
    if (cfg->isOpen == 1U && edma != NULL) {
        if (usesRx(chObj->chCfg.trMode)) {
            releaseDirection(edma, cfg, true, &status);
        }
        if (usesTx(chObj->chCfg.trMode)) {
            releaseDirection(edma, cfg, false, &status);
        }
        cfg->isOpen = 0U;
    }
    return status;
}

int32_t MCSPI_edmaTransfer(MCSPI_Object *obj, MCSPI_ChObject *chObj, const MCSPI_Attrs *attrs,
                           MCSPI_Transaction *transaction)
{
    const MCSPI_DmaChConfig *cfg = &chObj->dmaChCfg;
    const uint32_t ch = chObj->chCfg.chNum;
    const uint32_t w = 1U << chObj->bufWidthShift;
    const uint32_t trMode = chObj->chCfg.trMode;
    if (!hasResources(cfg, trMode)) {
        // DMA set-up of the channel not done or failed: nothing to program.
        return SystemP_FAILED;
    }
    const int16_t step = (int16_t)w;
    if (usesRx(trMode)) {
        // No receive buffer: the words are read and dropped.
        const bool toBuf = chObj->curRxBufPtr != NULL;
        void *dst = toBuf ? (void *)chObj->curRxBufPtr : (void *)&gMcspiEdmaDiscard;
        writeParamSet(cfg, cfg->edmaRxParam, cfg->edmaTccRx, attrs->baseAddr + MCSPI_RX(ch),
                      (uint32_t)SOC_virtToPhy(dst), w, transaction->count, 0, toBuf ? step : (int16_t)0);
        EDMAClrEvtRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, cfg->edmaRxChId);  // a stale request
        (void)EDMAEnableTransferRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, cfg->edmaRxChId, EDMA_TRIG_MODE_EVENT);
    }
    if (usesTx(trMode)) {
        // No transmit buffer: the channel's default word is sent each time
        // (its low w bytes, the word's own value on this little-endian bus).
        const bool fromBuf = chObj->curTxBufPtr != NULL;
        void *src = fromBuf ? (void *)chObj->curTxBufPtr : (void *)&chObj->chCfg.defaultTxData;
        writeParamSet(cfg, cfg->edmaTxParam, cfg->edmaTccTx, (uint32_t)SOC_virtToPhy(src),
                      attrs->baseAddr + MCSPI_TX(ch), w, transaction->count, fromBuf ? step : (int16_t)0, 0);
        EDMAClrEvtRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, cfg->edmaTxChId);  // a stale request
        (void)EDMAEnableTransferRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, cfg->edmaTxChId, EDMA_TRIG_MODE_EVENT);
    }
    // Start: DMA requests by direction, chip select, channel enable.
    const uint32_t confAddr = obj->baseAddr + MCSPI_CHCONF(ch);
    uint32_t dmaBits = MCSPI_CHCONF_DMAR | MCSPI_CHCONF_DMAW;
    if (trMode == MCSPI_TR_MODE_RX_ONLY) {
        dmaBits = MCSPI_CHCONF_DMAR;
    } else if (trMode == MCSPI_TR_MODE_TX_ONLY) {
        dmaBits = MCSPI_CHCONF_DMAW;
    }
    uint32_t conf = HW_RD_REG32_RAW(confAddr) | dmaBits;
    if (attrs->chMode == 1U && chObj->csEnable == 1U) {
        conf |= MCSPI_CHCONF_FORCE;
        chObj->csEnable = 0U;
    }
    HW_WR_REG32_RAW(confAddr, conf);
    const uint32_t ctrlAddr = obj->baseAddr + MCSPI_CHCTRL(ch);
    HW_WR_REG32_RAW(ctrlAddr, HW_RD_REG32_RAW(ctrlAddr) | MCSPI_CHCTRL_EN);
    return SystemP_SUCCESS;
}

int32_t MCSPI_edmaStop(MCSPI_Object *obj, const MCSPI_Attrs *attrs, MCSPI_ChObject *chObj, uint32_t chNum)
{
    const uint32_t confAddr = obj->baseAddr + MCSPI_CHCONF(chNum);
    if (obj->openPrms.msMode == MCSPI_MS_MODE_CONTROLLER && attrs->chMode == 1U && chObj->csDisable == 1U) {
        HW_WR_REG32_RAW(confAddr, HW_RD_REG32_RAW(confAddr) & ~MCSPI_CHCONF_FORCE);
        chObj->csEnable = 1U;
    }
    const uint32_t ctrlAddr = obj->baseAddr + MCSPI_CHCTRL(chNum);
    HW_WR_REG32_RAW(ctrlAddr, HW_RD_REG32_RAW(ctrlAddr) & ~MCSPI_CHCTRL_EN);
    uint32_t dmaBits = MCSPI_CHCONF_DMAR | MCSPI_CHCONF_DMAW;
    if (chObj->chCfg.trMode == MCSPI_TR_MODE_RX_ONLY) {
        dmaBits = MCSPI_CHCONF_DMAR;
    } else if (chObj->chCfg.trMode == MCSPI_TR_MODE_TX_ONLY) {
        dmaBits = MCSPI_CHCONF_DMAW;
    }
    HW_WR_REG32_RAW(confAddr, HW_RD_REG32_RAW(confAddr) & ~dmaBits);
    // Disarm the EDMA channels: a stopped transfer (a timed-out one still
    // has words left in its parameter sets) must not move data on a later
    // request. A finished one is disarmed alike; the next transfer re-arms.
    const MCSPI_DmaChConfig *cfg = &chObj->dmaChCfg;
    const uint32_t trMode = chObj->chCfg.trMode;
    if (usesRx(trMode)) {
        disarm(cfg, cfg->edmaRxChId);
    }
    if (usesTx(trMode)) {
        disarm(cfg, cfg->edmaTxChId);
    }
    return SystemP_SUCCESS;
}

void MCSPI_edmaIsrRx(Edma_IntrHandle intrHandle, void *args)
{
    (void)intrHandle;
    MCSPI_Handle handle = (MCSPI_Handle)args;
    MCSPI_Object *obj = handle->object;
    MCSPI_Transaction *transaction = obj->currTransaction;
    if (transaction == NULL) {
        return;
    }
    transaction->status = MCSPI_TRANSFER_COMPLETED;
    if (obj->chObj[transaction->channel].chCfg.trMode != MCSPI_TR_MODE_TX_ONLY) {
        finish(handle);
    }
}

void MCSPI_edmaIsrTx(Edma_IntrHandle intrHandle, void *args)
{
    (void)intrHandle;
    MCSPI_Handle handle = (MCSPI_Handle)args;
    MCSPI_Object *obj = handle->object;
    MCSPI_Transaction *transaction = obj->currTransaction;
    if (transaction == NULL) {
        return;
    }
    transaction->status = MCSPI_TRANSFER_COMPLETED;
    if (obj->chObj[transaction->channel].chCfg.trMode == MCSPI_TR_MODE_TX_ONLY) {
        finish(handle);
    }
}

}  // extern "C"
