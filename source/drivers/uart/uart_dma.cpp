// UART DMA back end: one EDMA channel per direction, triggered by the UART's
// own receive and transmit requests, one byte per request.
#include <drivers/edma/edma.h>
#include <drivers/soc/soc.h>
#include <drivers/uart/uart.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"
#include "uart_priv.h"

namespace {

constexpr uint32_t kAnyResource = 0xFFFFu;
constexpr uint32_t kChannelTypeDma = 0u;
constexpr uint32_t kTriggerEvent = 2u;
constexpr uint32_t kQueue0 = 0u;
constexpr uint32_t kNumRegions = 8u;
// opt: completion code in bits 17:12, interrupt on the final transfer.
constexpr uint32_t kOptTccShift = 12u;
constexpr uint32_t kOptTccMask = 0x3Fu;
constexpr uint32_t kOptFinalInterrupt = 1u << 20;
// Parameter sets start at +0x4000, 32 bytes each; word 2 holds aCnt and bCnt.
constexpr uint32_t kParamSetBase = 0x4000u;
constexpr uint32_t kParamSetSize = 32u;
constexpr uint32_t kParamWordCounts = 8u;
// SCISETINT / SCICLEARINT DMA request bits.
constexpr uint32_t kTxDma = 0x10000u;
constexpr uint32_t kRxDma = 0x20000u;
constexpr uint32_t kRxDmaAll = 0x40000u;

inline void setInt(UART_Object *o, uint32_t v) { RGL_REG32_WR_RAW(&o->pSCIRegs->SCISETINT, v); }
inline void clearInt(UART_Object *o, uint32_t v) { RGL_REG32_WR_RAW(&o->pSCIRegs->SCICLEARINT, v); }

void enableTxDma(UART_Object *o) { setInt(o, kTxDma); }
void disableTxDma(UART_Object *o) { clearInt(o, kTxDma); }
void enableRxDma(UART_Object *o)
{
    setInt(o, kRxDmaAll);
    setInt(o, kRxDma);
}
void disableRxDma(UART_Object *o)
{
    clearInt(o, kRxDmaAll);
    clearInt(o, kRxDma);
}

// The bus address of a buffer (a CPU address that fits 32 bits, in its bus view).
uint32_t busAddress(const void *p)
{
    (void)HW_addr32(p);
    return static_cast<uint32_t>(SOC_virtToPhy(const_cast<void *>(p)));
}

// Frees whichever of a direction's channel, code and set were obtained.
void freeResources(EDMA_Handle h, uint32_t *ch, uint32_t *tcc, uint32_t *param)
{
    if (*ch != kAnyResource) {
        (void)EDMA_freeDmaChannel(h, ch);
    }
    if (*tcc != kAnyResource) {
        (void)EDMA_freeTcc(h, tcc);
    }
    if (*param != kAnyResource) {
        (void)EDMA_freeParam(h, param);
    }
    *ch = *tcc = *param = kAnyResource;
}

int32_t configDirection(UART_Handle handle, EDMA_Handle h, uint32_t evtNum, Edma_EventCallback cb,
                        UART_EdmaParams *ep)
{
    const uint32_t base = EDMA_getBaseAddr(h);
    const uint32_t region = EDMA_getRegionId(h);
    if (base == 0u || region >= kNumRegions) {
        return SystemP_FAILED;
    }
    uint32_t ch = evtNum;
    uint32_t tcc = kAnyResource;
    uint32_t param = kAnyResource;
    bool ok = EDMA_allocDmaChannel(h, &ch) == SystemP_SUCCESS;
    if (!ok) {
        ch = kAnyResource;
    }
    ok = ok && EDMA_allocTcc(h, &tcc) == SystemP_SUCCESS;
    ok = ok && EDMA_allocParam(h, &param) == SystemP_SUCCESS;
    if (ok) {
        (void)EDMAConfigureChannelRegion(base, region, kChannelTypeDma, ch, tcc, param, kQueue0);
        ep->edmaTcc = tcc;
        ep->edmaChId = ch;
        ep->edmaParam = param;
        ep->edmaRegionId = region;
        ep->edmaBaseAddr = base;
        ep->isIntEnabled = EDMA_isInterruptEnabled(h);
        if (ep->isIntEnabled != 0u) {
            ep->edmaIntrObj.tccNum = tcc;
            ep->edmaIntrObj.cbFxn = cb;
            ep->edmaIntrObj.appData = handle;
            ok = EDMA_registerIntr(h, &ep->edmaIntrObj) == SystemP_SUCCESS;
            if (!ok) {
                (void)EDMAFreeChannelRegion(base, region, kChannelTypeDma, ch, kTriggerEvent, tcc, kQueue0);
            }
        }
    }
    if (!ok) {
        freeResources(h, &ch, &tcc, &param);
        ep->edmaChId = ep->edmaTcc = ep->edmaParam = kAnyResource;
        return SystemP_FAILED;
    }
    return SystemP_SUCCESS;
}

void releaseDirection(EDMA_Handle h, UART_EdmaParams *ep)
{
    if (ep->edmaChId == kAnyResource) {
        return;
    }
    if (ep->isIntEnabled != 0u) {
        (void)EDMA_unregisterIntr(h, &ep->edmaIntrObj);
    }
    (void)EDMAFreeChannelRegion(ep->edmaBaseAddr, ep->edmaRegionId, kChannelTypeDma, ep->edmaChId, kTriggerEvent,
                                ep->edmaTcc, kQueue0);
    freeResources(h, &ep->edmaChId, &ep->edmaTcc, &ep->edmaParam);
}

void program(const UART_EdmaParams *ep, uint32_t src, int16_t srcBIdx, uint32_t dst, int16_t dstBIdx, uint32_t count)
{
    EDMACCPaRAMEntry set;
    EDMACCPaRAMEntry_init(&set);
    set.srcAddr = src;
    set.destAddr = dst;
    set.aCnt = 1u;
    set.bCnt = static_cast<uint16_t>(count);
    set.cCnt = 1u;
    set.bCntReload = 0u;
    set.srcBIdx = srcBIdx;
    set.destBIdx = dstBIdx;
    set.srcCIdx = 0;
    set.destCIdx = 0;
    set.linkAddr = 0xFFFFu;
    set.opt = ((ep->edmaTcc & kOptTccMask) << kOptTccShift) | kOptFinalInterrupt;
    EDMASetPaRAM(ep->edmaBaseAddr, ep->edmaParam, &set);
}

// A read that moved its bytes fails with the line errors the UART flagged
// meanwhile (parity, overrun, framing): DMA mode has no interrupt handler to
// see them, so they are taken here, as the read ends.
void finishRead(UART_Object *o, UART_Transaction *trans)
{
    const uint32_t error = UART_takeLineErrors(o);
    if (error != UART_XFER_STATUS_OK) {
        trans->status = error;
    }
}

// Stops a direction's transfer that ran out of time (or whose instance is
// closed) and frees its slot.  Inside the critical section the completion
// callback cannot run: either the transfer already completed (its code is
// pending or the callback freed the slot), or it is stopped here and the
// bytes moved are counted; a transfer stopped by a time-out gets that status.
int32_t stopTransfer(UART_Object *o, bool write, bool timedOut)
{
    UART_EdmaParams *ep = write ? &o->txEdmaParams : &o->rxEdmaParams;
    SemaphoreP_Object *sem = write ? &o->writeTransferSemObj : &o->readTransferSemObj;
    UART_Transaction **slot = write ? &o->writeTrans : &o->readTrans;
    int32_t status = SystemP_FAILED;
    uintptr_t key = HwiP_disable();
    UART_Transaction *trans = *slot;
    // The count asked (a DMA transfer leaves the remaining count as asked;
    // a callback-mode transaction's count is 0 while in flight).
    const uint32_t asked = write ? o->writeSizeRemaining : o->readSizeRemaining;
    if (trans == nullptr) {
        // Completed just now: take the post it left so the next transfer
        // does not return early.
        HwiP_restore(key);
        (void)SemaphoreP_pend(sem, SystemP_NO_WAIT_TICKS);
        return SystemP_SUCCESS;
    }
    if (write) {
        disableTxDma(o);
    } else {
        disableRxDma(o);
    }
    (void)EDMADisableTransferRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaChId, kTriggerEvent);
    EDMAClrMissEvtRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaChId);
    if (EDMAReadIntrStatusRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaTcc) != 0u) {
        EDMAClrIntrRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaTcc);
        trans->status = UART_XFER_STATUS_OK;
        trans->count = asked;
        status = SystemP_SUCCESS;
        if (!write) {
            finishRead(o, trans);
            status = (trans->status == UART_XFER_STATUS_OK) ? SystemP_SUCCESS : SystemP_FAILED;
        }
    } else {
        const uint32_t counts =
            HW_RD_REG32_RAW(ep->edmaBaseAddr + kParamSetBase + kParamSetSize * ep->edmaParam + kParamWordCounts);
        const uint32_t left = counts >> 16;  // arrays (bytes) not yet moved
        trans->count = (left <= asked) ? asked - left : 0u;
        if (timedOut) {
            trans->status = UART_XFER_STATUS_TIMEOUT;
        }
        if (!write) {
            (void)UART_takeLineErrors(o);  // counted and cleared; the read's status stays
        }
    }
    *slot = nullptr;
    HwiP_restore(key);
    return status;
}

int32_t transfer(UART_Handle handle, UART_Object *o, UART_Transaction *trans, bool write)
{
    UART_EdmaParams *ep = write ? &o->txEdmaParams : &o->rxEdmaParams;
    // The data register's address as the CPU sees it.
    const uint32_t dataReg = HW_addr32(write ? &o->pSCIRegs->SCITD : &o->pSCIRegs->SCIRD);
    if (write) {
        disableTxDma(o);
        program(ep, busAddress(trans->buf), 1, dataReg, 0, trans->count);
    } else {
        disableRxDma(o);
        program(ep, dataReg, 0, busAddress(trans->buf), 1, trans->count);
    }
    // A request the UART raised while the channel was off is still latched:
    // drop it, or it would move a byte before the UART asks for one.
    EDMAClrEvtRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaChId);
    (void)EDMAEnableTransferRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaChId, kTriggerEvent);
    if (write) {
        enableTxDma(o);
    } else {
        enableRxDma(o);
    }

    if (ep->isIntEnabled == 0u) {
        while (EDMAReadIntrStatusRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaTcc) != 1u) {
        }
        EDMAClrIntrRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaTcc);
        trans->status = UART_XFER_STATUS_OK;
        if (write) {
            o->writeTrans = nullptr;
        } else {
            finishRead(o, trans);
            o->readTrans = nullptr;
        }
        return (trans->status == UART_XFER_STATUS_OK) ? SystemP_SUCCESS : SystemP_FAILED;
    }
    const uint32_t mode = write ? o->prms.writeMode : o->prms.readMode;
    if (mode == UART_TRANSFER_CALLBACK) {
        // 0 while in flight; a transfer that already completed keeps the
        // count its completion set.
        const uintptr_t key = HwiP_disable();
        if ((write ? o->writeTrans : o->readTrans) == trans) {
            trans->count = 0u;
        }
        HwiP_restore(key);
        return SystemP_SUCCESS;
    }
    SemaphoreP_Object *sem = write ? &o->writeTransferSemObj : &o->readTransferSemObj;
    if (SemaphoreP_pend(sem, trans->timeout) == SystemP_SUCCESS) {
        return (trans->status == UART_XFER_STATUS_OK) ? SystemP_SUCCESS : SystemP_FAILED;
    }
    (void)handle;
    return stopTransfer(o, write, true);
}

void completion(void *args, bool write)
{
    if (args == nullptr) {
        return;
    }
    UART_Handle handle = static_cast<UART_Handle>(args);
    UART_Object *o = handle->object;
    DebugP_assert(nullptr != o);
    DebugP_assert(nullptr != o->pSCIRegs);
    UART_Transaction **slot = write ? &o->writeTrans : &o->readTrans;
    UART_Transaction *trans = *slot;
    if (trans == nullptr) {
        return;  // stopped after a timeout
    }
    trans->status = UART_XFER_STATUS_OK;
    trans->count = write ? o->writeSizeRemaining : o->readSizeRemaining;  // all asked bytes moved
    if (!write) {
        finishRead(o, trans);
    }
    *slot = nullptr;
    const uint32_t mode = write ? o->prms.writeMode : o->prms.readMode;
    if (mode == UART_TRANSFER_CALLBACK) {
        (write ? o->prms.writeCallbackFxn : o->prms.readCallbackFxn)(handle, trans);
    } else {
        SemaphoreP_post(write ? &o->writeTransferSemObj : &o->readTransferSemObj);
    }
}

}  // namespace

extern "C" {

int32_t UART_edmaChannelConfig(UART_Handle uartHandle, uint32_t edmaInst)
{
    UART_Object *o = uartHandle->object;
    o->rxEdmaParams.edmaChId = o->rxEdmaParams.edmaTcc = o->rxEdmaParams.edmaParam = kAnyResource;
    o->txEdmaParams.edmaChId = o->txEdmaParams.edmaTcc = o->txEdmaParams.edmaParam = kAnyResource;
    EDMA_Handle h = EDMA_getHandle(edmaInst);
    if (h == nullptr) {
        return SystemP_FAILED;
    }
    o->uartEdmaHandle = h;
    int32_t status = configDirection(uartHandle, h, o->prms.rxEvtNum, UART_rxEdmaIsrFxn, &o->rxEdmaParams);
    if (status == SystemP_SUCCESS) {
        status = configDirection(uartHandle, h, o->prms.txEvtNum, UART_txEdmaIsrFxn, &o->txEdmaParams);
    }
    return status;
}

int32_t UART_writeDma(UART_Handle handle, UART_Object *object, UART_Transaction *trans)
{
    return transfer(handle, object, trans, true);
}

int32_t UART_readDma(UART_Handle handle, UART_Object *object, UART_Transaction *trans)
{
    return transfer(handle, object, trans, false);
}

void UART_txEdmaIsrFxn(Edma_IntrHandle, void *args) { completion(args, true); }
void UART_rxEdmaIsrFxn(Edma_IntrHandle, void *args) { completion(args, false); }

void UART_dmaRelease(UART_Config *config)
{
    UART_Object *o = config->object;
    if (o->uartEdmaHandle == nullptr) {
        return;
    }
    // A transfer still running is stopped first, with the bytes it moved as
    // its count, so that nothing lands in its buffer after the close and the
    // instance opened again starts with both directions free.
    if (o->readTrans != nullptr) {
        (void)stopTransfer(o, false, false);
    }
    if (o->writeTrans != nullptr) {
        (void)stopTransfer(o, true, false);
    }
    releaseDirection(o->uartEdmaHandle, &o->rxEdmaParams);
    releaseDirection(o->uartEdmaHandle, &o->txEdmaParams);
    o->uartEdmaHandle = nullptr;
}

}  // extern "C"
