// McSPI DMA mode: the driver's side of the backend table.
#include <drivers/mcspi/mcspi.h>

#include <kernel/dpl/DebugP.h>

extern "C" {

// Resets the record to "no resources": region and base address to 0, and every EDMA channel,
// completion code and parameter-set field to MCSPI_DMA_NONE; a null pointer is ignored and isOpen
// is left as it was.
void MCSPI_DmaChConfig_init(MCSPI_DmaChConfig *dmaChCfg)
{
    if (dmaChCfg != NULL) {
        dmaChCfg->edmaRegionId = 0U;
        dmaChCfg->edmaBaseAddr = 0U;
        dmaChCfg->edmaTccRx = MCSPI_DMA_NONE;
        dmaChCfg->edmaTccTx = MCSPI_DMA_NONE;
        dmaChCfg->edmaRxChId = MCSPI_DMA_NONE;
        dmaChCfg->edmaTxChId = MCSPI_DMA_NONE;
        dmaChCfg->edmaRxParam = MCSPI_DMA_NONE;
        dmaChCfg->edmaTxParam = MCSPI_DMA_NONE;
    }
}

MCSPI_DmaHandle MCSPI_dmaOpen(int32_t index)
{
    // Gives NULL for an empty table or an index outside it, such as index 2 when
    // gMcspiDmaConfigNum is 2.
    if (gMcspiDmaConfigNum == 0U || index < 0 || (uint32_t)index >= gMcspiDmaConfigNum) {
        return NULL;
    }
    MCSPI_DmaConfig *entry = &gMcspiDmaConfig[index];
    // The backend's open function runs only when the entry has a table, an open function and
    // arguments; an entry lacking any of them is still returned.
    if (entry->fxns != NULL && entry->fxns->dmaOpenFxn != NULL && entry->mcspiDmaArgs != NULL) {
        if (entry->fxns->dmaOpenFxn(entry->mcspiDmaArgs) != SystemP_SUCCESS) {
            return NULL;
        }
    }
    return entry;
}

int32_t MCSPI_dmaChConfig(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg, const MCSPI_DmaChConfig *dmaChCfg)
{
    if (handle == NULL || chCfg == NULL || dmaChCfg == NULL || chCfg->chNum >= MCSPI_MAX_NUM_CHANNELS) {
        return SystemP_FAILED;
    }
    // The instance must be open, and trMode above MCSPI_TR_MODE_TX_ONLY is rejected.
    if (handle->object->isOpen != 1U || chCfg->trMode > MCSPI_TR_MODE_TX_ONLY) {
        return SystemP_FAILED;
    }
    if (handle->object->openPrms.msMode == MCSPI_MS_MODE_PERIPHERAL && chCfg->chNum != 0U) {
        DebugP_logError("[MCSPI] Only channel 0 supported in peripheral mode !!!\r\n");
        return SystemP_FAILED;
    }
    return MCSPI_dmaChInit(handle, chCfg, dmaChCfg);
}

int32_t MCSPI_dmaChInit(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg, const MCSPI_DmaChConfig *dmaChCfg)
{
    // Without a DMA handle this fails; a table without a channel-init function counts as success
    // and leaves the channel's DMA record unchanged.
    const MCSPI_DmaConfig *dma = (handle != NULL) ? handle->object->mcspiDmaHandle : NULL;
    if (dma == NULL) {
        return SystemP_FAILED;
    }
    if (dma->fxns != NULL && dma->fxns->dmaChInitFxn != NULL) {
        return dma->fxns->dmaChInitFxn(handle, chCfg, dmaChCfg);
    }
    return SystemP_SUCCESS;
}

int32_t MCSPI_dmaClose(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg)
{
    // Same dispatch as channel init: no DMA handle fails, no close function succeeds with nothing
    // released.
    const MCSPI_DmaConfig *dma = (handle != NULL) ? handle->object->mcspiDmaHandle : NULL;
    if (dma == NULL) {
        return SystemP_FAILED;
    }
    if (dma->fxns != NULL && dma->fxns->dmaCloseFxn != NULL) {
        return dma->fxns->dmaCloseFxn(handle, chCfg);
    }
    return SystemP_SUCCESS;
}

int32_t MCSPI_dmaTransfer(MCSPI_Object *obj, MCSPI_ChObject *chObj, const MCSPI_Attrs *attrs,
                          MCSPI_Transaction *transaction)
{
    // obj must not be null, as it is read unchecked; a backend without a transfer function reports
    // success without programming anything.
    const MCSPI_DmaConfig *dma = obj->mcspiDmaHandle;
    if (dma == NULL) {
        return SystemP_FAILED;
    }
    if (dma->fxns != NULL && dma->fxns->dmaTransferControllerFxn != NULL) {
        return dma->fxns->dmaTransferControllerFxn(obj, chObj, attrs, transaction);
    }
    return SystemP_SUCCESS;
}

int32_t MCSPI_dmaStop(MCSPI_Object *obj, const MCSPI_Attrs *attrs, MCSPI_ChObject *chObj, uint32_t chNum)
{
    // obj must not be null; a missing DMA handle gives SystemP_FAILED, a missing stop function
    // SystemP_SUCCESS.
    const MCSPI_DmaConfig *dma = obj->mcspiDmaHandle;
    if (dma == NULL) {
        return SystemP_FAILED;
    }
    if (dma->fxns != NULL && dma->fxns->dmaStopFxn != NULL) {
        return dma->fxns->dmaStopFxn(obj, attrs, chObj, chNum);
    }
    return SystemP_SUCCESS;
}

}  // extern "C"
