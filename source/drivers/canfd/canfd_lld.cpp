// CAN FD low-level driver and its EDMA transfers.
#include "canfd_lld.h"
#include "canfd_lld_priv.h"

#include <cstddef>

#include <drivers/soc/soc.h>

#include "drivers/hw_include/hw_access.h"

namespace {

// 72 bytes is one element: an 8-byte header and 64 data bytes, matching the 64-byte element sizes
// set in layout.
constexpr uint32_t kElementBytes = 72U;   // every section uses element size code 7
// The RX buffer section always takes 64 elements, whatever the configured counts.
constexpr uint32_t kRxBuffersReserved = 64U;
constexpr uint32_t kRamBytes = MCAN_MSG_RAM_WORDS * 4U;
// Marks a completion code or parameter set that the slot does not hold.
constexpr uint32_t kFree = 0xFFFFU;
// RX transfers go on queue 1 and TX transfers on queue 0.
constexpr uint32_t kRxQueue = 1U, kTxQueue = 0U;
// A parameter set counts its arrays in 16 bits: a TX run's first frame is
// written by the CPU and the others by EDMA, so it holds one frame more.
constexpr uint32_t kMaxDmaRxFrames = 0xFFFFU;
constexpr uint32_t kMaxDmaTxFrames = kMaxDmaRxFrames + 1U;

// Status bits tested by CANFD_lld_int0Isr, each one checked on its own.
constexpr uint32_t kIntrFifo0New = 0x00000001U;
constexpr uint32_t kIntrFifo0Lost = 0x00000008U;
constexpr uint32_t kIntrFifo1New = 0x00000010U;
constexpr uint32_t kIntrFifo1Lost = 0x00000080U;
constexpr uint32_t kIntrTc = 0x00000200U;
constexpr uint32_t kIntrTcf = 0x00000400U;
constexpr uint32_t kIntrDrx = 0x00080000U;
constexpr uint32_t kIntrBusOff = 0x02000000U;
constexpr uint32_t kIntrPea = 0x08000000U;
constexpr uint32_t kIntrPed = 0x10000000U;

// EDMA addresses are bus addresses, so CPU pointers are translated and kept to 32 bits.
uint32_t bus_address(const void *p) { return static_cast<uint32_t>(SOC_virtToPhy(const_cast<void *>(p))); }

// Spins with no timeout until the controller reports the requested mode.
void waitOpMode(uint32_t base, uint32_t mode)
{
    MCAN_lld_setOpMode(base, mode);
    while (MCAN_lld_getOpMode(base) != mode) {
    }
}

// Builds the driver's layout; false when it does not fit the message RAM.
bool layout(const CANFDLLD_MCANMsgRAMCfgParams *c, MCAN_MsgRAMConfigParams *p)
{
    *p = MCAN_MsgRAMConfigParams{};
    p->lss = c->lss;
    p->lse = c->lse;
    p->txBufCnt = c->txBufNum;
    p->txFIFOCnt = c->txFIFOSize;
    p->txBufMode = 1U;
    p->rxFIFO0Cnt = c->rxFIFO0size;
    p->rxFIFO0OpMode = c->rxFIFO0OpMode;
    p->rxFIFO1Cnt = c->rxFIFO1size;
    p->rxFIFO1OpMode = c->rxFIFO1OpMode;
    p->txBufElemSize = MCAN_ELEM_SIZE_64BYTES;
    p->rxBufElemSize = MCAN_ELEM_SIZE_64BYTES;
    p->rxFIFO0ElemSize = MCAN_ELEM_SIZE_64BYTES;
    p->rxFIFO1ElemSize = MCAN_ELEM_SIZE_64BYTES;
    // 64-bit sums: counts come from the caller unchecked.
    uint64_t at = 0;
    // Example: 4 TX buffers, no TX FIFO, lss 8, lse 4, FIFO0 of 8 and FIFO1 of 0 give TX at 0, RX
    // buffers at 288, standard filters at 4896, extended at 4932, FIFO0 at 4972 and FIFO1 at 5620,
    // which is also the end.
    p->txStartAddr = 0U;
    at += static_cast<uint64_t>(kElementBytes) * (static_cast<uint64_t>(c->txBufNum) + c->txFIFOSize);
    p->rxBufStartAddr = static_cast<uint32_t>(at);
    at += kElementBytes * kRxBuffersReserved;
    p->flssa = static_cast<uint32_t>(at);
    at += 4ULL * c->lss + 4ULL;
    p->flesa = static_cast<uint32_t>(at);
    at += 8ULL * c->lse + 8ULL;
    p->rxFIFO0StartAddr = static_cast<uint32_t>(at);
    at += static_cast<uint64_t>(kElementBytes) * c->rxFIFO0size + kElementBytes;
    p->rxFIFO1StartAddr = static_cast<uint32_t>(at);
    const uint64_t end = at + static_cast<uint64_t>(kElementBytes) * c->rxFIFO1size;
    // The section counts are capped separately from the RAM size.
    return end <= kRamBytes && c->lss <= 128U && c->lse <= 64U && c->rxFIFO0size <= 64U && c->rxFIFO1size <= 64U;
}

void disableChannel(const CANFDLLD_EdmaChConfig *cfg, uint32_t ch)
{
    EDMADisableTransferRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, ch, EDMA_TRIG_MODE_EVENT);
}

// Arms a channel for a new run: an event left over from the run before
// (it arrived while the channel was disabled and was latched) is dropped
// first, so it cannot start the new run early.
void armChannel(const CANFDLLD_EdmaChConfig *cfg, uint32_t ch)
{
    EDMAClrEvtRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, ch);
    EDMAClrMissEvtRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, ch);
    EDMAEnableTransferRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, ch, EDMA_TRIG_MODE_EVENT);
}

// Frees a slot's channel, completion code and parameter set; the channel is
// disabled and taken out of the region first so that nothing stays armed.
void freeSlot(EDMA_Handle edma, const CANFDLLD_EdmaChConfig *cfg, uint32_t ch, uint32_t *tcc, uint32_t *param,
              uint32_t queue)
{
    // The channel is taken out of the region only when both the code and the set are held, the
    // only case in which allocSlot configured it.
    if (*tcc != kFree && *param != kFree) {
        disableChannel(cfg, ch);
        EDMAFreeChannelRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, EDMA_CHANNEL_TYPE_DMA, ch,
                              EDMA_TRIG_MODE_EVENT, *tcc, queue);
    }
    // The channel itself is handed back in every case.
    uint32_t channel = ch;
    (void)EDMA_freeDmaChannel(edma, &channel);
    if (*tcc != kFree) {
        (void)EDMA_freeTcc(edma, tcc);
    }
    if (*param != kFree) {
        (void)EDMA_freeParam(edma, param);
    }
    *tcc = kFree;
    *param = kFree;
}

// Allocates channel, code and parameter set of a slot; the sum of the codes.
int32_t allocSlot(EDMA_Handle edma, const CANFDLLD_EdmaChConfig *cfg, uint32_t ch, uint32_t *tcc, uint32_t *param,
                  uint32_t queue)
{
    uint32_t channel = ch;
    const int32_t chStatus = EDMA_allocDmaChannel(edma, &channel);
    *tcc = EDMA_RESOURCE_ALLOC_ANY;
    const int32_t tccStatus = EDMA_allocTcc(edma, tcc);
    if (tccStatus != 0) {
        *tcc = kFree;
    }
    *param = EDMA_RESOURCE_ALLOC_ANY;
    const int32_t paramStatus = EDMA_allocParam(edma, param);
    if (paramStatus != 0) {
        *param = kFree;
    }
    // The sum is 0 only when all three allocations succeed. On failure, whatever was obtained is
    // freed and both fields are set to kFree, so a later freeSlot finds nothing held.
    const int32_t status = chStatus + tccStatus + paramStatus;
    if (status == 0) {
        EDMAConfigureChannelRegion(cfg->edmaBaseAddr, cfg->edmaRegionId, EDMA_CHANNEL_TYPE_DMA, ch, *tcc, *param,
                                   queue);
        return 0;
    }
    if (chStatus == 0) {
        (void)EDMA_freeDmaChannel(edma, &channel);
    }
    if (*tcc != kFree) {
        (void)EDMA_freeTcc(edma, tcc);
    }
    if (*param != kFree) {
        (void)EDMA_freeParam(edma, param);
    }
    *tcc = kFree;
    *param = kFree;
    return status;
}

// Only the pointers are checked; whether the record was opened is left to dmaRunReady.
bool dmaReady(const CANFDLLD_Object *o)
{
    return o != nullptr && o->canfdDmaHandle != nullptr && o->canfdDmaChCfg != nullptr;
}

// A driver object that init has brought up (also when stopped or asleep
// since).
bool initialised(const CANFDLLD_Object *o) { return o != nullptr && o->state != CANFDLLD_DriverState_UNINIT; }

// DMA runs need an initialised driver whose EDMA record was opened.
bool dmaRunReady(const CANFDLLD_Object *o)
{
    return initialised(o) && dmaReady(o) && o->canfdDmaChCfg->isOpen == 1U;
}

// Gives up an RX object's buffer: its acceptance filter is disabled
// (element configuration 0), so that frames of its identifier no longer land
// there, and a frame of its the handler has not taken is dropped; an object
// of the other identifier kind may take the buffer next.
void releaseRxBuffer(const CANFDLLD_Object *o, const CANFDLLD_MessageObject *m)
{
    const uint32_t base = o->regBaseAddress;
    if (m->msgIdType == CANFDLLD_MCANXidType_29_BIT) {
        const MCAN_ExtMsgIDFilterElement off = {0U, 0U, 0U, 0U};
        MCAN_lld_addExtMsgIDFilter(base, m->rxElement, &off);
    } else {
        const MCAN_StdMsgIDFilterElement off = {0U, 0U, 0U, 0U};
        MCAN_lld_addStdMsgIDFilter(base, m->rxElement, &off);
    }
    // Clears the buffer's new-data bit, which is indexed by the buffer number.
    const MCAN_RxNewDataStatus taken = {1U << m->rxElement, 0U};
    MCAN_lld_clearNewDataStatus(base, &taken);
}

// The longest attempt a frame can make on the bus, in bit times, with room
// to spare: an FD frame of 64 bytes with an extended identifier and its stuff
// bits is under 800 bits, and an error frame, the intermission and an
// error-passive transmitter's suspension add some 30 more. A frame that lost
// arbitration waits for the winner's frame, no longer.
constexpr uint64_t kAttemptBits = 2048U;

// Gives up buffer b's transmission: a request still pending is cancelled;
// the controller ends the attempt of a frame already on the bus first (it is
// sent, or given up when the attempt fails). The wait is bounded by the
// longest attempt at the slower of the two programmed bit rates, counted in
// controller clocks: each poll reads a controller register, which takes at
// least one of its clocks. False when the request is still pending then.
bool cancelTx(uint32_t base, uint32_t b)
{
    const uint32_t bit = 1U << b;
    if ((MCAN_lld_getTxBufReqPend(base) & bit) == 0U) {
        return true;
    }
    (void)MCAN_lld_txBufCancellationReq(base, b);
    MCAN_BitTimingParams t{};
    MCAN_lld_getBitTime(base, &t);
    // One bit time in controller clocks is (prescaler + 1) x (1 sync + seg1 + 1 + seg2 + 1),
    // because the registers hold counts minus one. Prescaler 0, seg1 14 and seg2 3 give 20 clocks,
    // so the wait allows 2048 x 20 = 40960 polls.
    const uint64_t nominal = (t.nomRatePrescalar + 1ULL) * (3ULL + t.nomTimeSeg1 + t.nomTimeSeg2);
    const uint64_t data = (t.dataRatePrescalar + 1ULL) * (3ULL + t.dataTimeSeg1 + t.dataTimeSeg2);
    const uint64_t polls = kAttemptBits * (nominal > data ? nominal : data);
    for (uint64_t n = 0; n < polls; n++) {
        if ((MCAN_lld_getTxBufReqPend(base) & bit) == 0U) {
            return true;
        }
    }
    // One last read after the loop settles a request that ended on the final poll.
    return (MCAN_lld_getTxBufReqPend(base) & bit) == 0U;
}

void releaseObjectSlot(CANFDLLD_Object *o, CANFDLLD_MessageObject *m)
{
    // Frees only the object table entry; buffer mappings stay with the caller.
    o->msgObjectHandle[m->messageObjNum] = nullptr;
}

// Reports finished transmissions (completion or cancellation) of every set
// bit once: a buffer counts and reports only while its report is due.
void reportTx(CANFDLLD_Object *o, uint32_t bits, bool completed)
{
    for (uint32_t b = 0; b < CANFDLLD_MAX_TX_BUFFERS && bits != 0U; b++) {
        const uint32_t bit = 1U << b;
        if ((bits & bit) == 0U) {
            continue;
        }
        bits &= ~bit;
        CANFDLLD_MessageObject *m = o->txMapping[b];
        // txStatus is 1 only between a request and its first report. Without this check, a
        // completion and a cancellation of the same buffer, or a deleted object's frame, would
        // report more than once.
        if (m == nullptr || o->txStatus[b] != 1U) {
            continue;
        }
        o->txStatus[b] = 0U;
        m->interruptsRxed++;
        // A DMA object's completion goes to CANFD_lld_dmaTxCallBack, which moves its run on;
        // cancellations and non-DMA objects go to the application callback.
        if (completed && m->enableDmaMode == 1U) {
            CANFD_lld_dmaTxCallBack(m);
        } else {
            CANFD_lld_dataAppCallBack(m, completed ? CANFDLLD_Reason_TX_COMPLETION : CANFDLLD_Reason_TX_CANCELED);
        }
    }
}

// The fill level is read once, so frames arriving during the loop wait for the next interrupt.
// Each pass reads the element at the get index, acknowledges it, and reads the status again so
// that getIdx moves on.
void processFIFOElements(CANFDLLD_Object *o, uint32_t fifo)
{
    const uint32_t base = o->regBaseAddress;
    MCAN_RxFIFOStatus st{};
    st.num = fifo;
    MCAN_lld_getRxFIFOStatus(base, &st);
    const uint32_t count = st.fillLvl;
    for (uint32_t n = 0; n < count; n++) {
        MCAN_lld_readMsgRam(base, MCAN_MEM_TYPE_FIFO, 0U, fifo, &o->rxBuffElem);
        const MCAN_RxBufElement &e = o->rxBuffElem;
        // Only a frame that matched a filter of a mapped object, of the same
        // identifier kind, is that object's.
        CANFDLLD_MessageObject *m = nullptr;
        // anmf 0 means a filter matched, and fidx is that filter's index, which createMsgObject
        // makes equal to the object's RX buffer.
        if (e.anmf == 0U && e.fidx < CANFDLLD_MAX_RX_BUFFERS) {
            m = o->rxMapping[e.fidx];
            if (m != nullptr && (m->msgIdType == CANFDLLD_MCANXidType_29_BIT) != (e.xtd == 1U)) {
                m = nullptr;
            }
        }
        if (m != nullptr) {
            m->interruptsRxed++;
            CANFD_lld_dataAppCallBack(m, CANFDLLD_Reason_RX);
        }
        (void)MCAN_lld_writeRxFIFOAck(base, fifo, st.getIdx);
        MCAN_lld_getRxFIFOStatus(base, &st);
    }
}

}  // namespace

extern "C" {

// Weak no-op defaults: the application supplies its own callbacks by defining functions with these
// names.
__attribute__((weak)) void CANFD_lld_dataAppCallBack(CANFDLLD_MsgObjHandle msgObj, CANFDLLD_Reason reason)
{
    (void)msgObj;
    (void)reason;
}

// The default error callback ignores bus-off, protocol and lost-frame reports.
__attribute__((weak)) void CANFD_lld_errStatusAppCallBack(CANFDLLD_Handle handle, CANFDLLD_Reason reason,
                                                          CANFDLLD_ErrStatusResp *errStatusResp)
{
    (void)handle;
    (void)reason;
    (void)errStatusResp;
}

int32_t CANFD_lld_init(CANFDLLD_Handle handle)
{
    if (handle == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    if (handle->state != CANFDLLD_DriverState_UNINIT) {
        // Init runs only from UNINIT; deInit leaves the state STOPPED, so init cannot run again on
        // the same object.
        return CANFDLLD_STATUS_FAILED;
    }
    // Only the controller's own base has a register window.
    if (handle->regBaseAddress == 0U || MCAN_getOffsetAddr(handle->regBaseAddress) == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    const uint32_t base = handle->regBaseAddress;
    const CANFDLLD_MCANInitParams &ip = handle->initParams;
    MCAN_MsgRAMConfigParams ram;
    // The layout is checked before any register access, so a layout that does not fit changes
    // nothing on the controller.
    if (!layout(&ip.msgRAMConfig, &ram)) {
        return CANFDLLD_STATUS_FAILED;
    }
    // Waits with no timeout for the message RAM to be ready, then for the reset to end, then for
    // software init mode, in which the configuration registers can be written.
    while (MCAN_lld_isMemInitDone(base) != 1U) {
    }
    MCAN_lld_reset(base);
    while (MCAN_lld_isInReset(base) == 1U) {
    }
    waitOpMode(base, MCAN_OPERATION_MODE_SW_INIT);

    const MCAN_InitParams init = {ip.fdMode,         ip.brsEnable,     ip.txpEnable,       ip.efbi,
                                  ip.pxhddisable,    ip.darEnable,     ip.wkupReqEnable,   ip.autoWkupEnable,
                                  ip.emulationEnable, ip.emulationFAck, ip.clkStopFAck,     ip.wdcPreload,
                                  {ip.tdcConfig.tdcf, ip.tdcConfig.tdco}, ip.tdcEnable};
    const MCAN_ConfigParams config = {ip.monEnable,     ip.asmEnable,      ip.tsPrescalar,
                                      ip.tsSelect,      ip.timeoutSelect,  ip.timeoutPreload,
                                      ip.timeoutCntEnable,
                                      {ip.filterConfig.rrfe, ip.filterConfig.rrfs, ip.filterConfig.anfe,
                                       ip.filterConfig.anfs}};
    int32_t status = MCAN_lld_init(base, &init);
    if (status == 0) {
        status = MCAN_lld_config(base, &config);
    }
    if (status == 0) {
        status = MCAN_lld_msgRAMConfig(base, &ram);
    }
    if (status != 0) {
        return status;
    }
    // The EDMA record is opened only when the object carries an EDMA handle.
    if (handle->canfdDmaHandle != nullptr && CANFD_lld_dmaOpen(handle, handle->canfdDmaChCfg) != 0) {
        return CANFDLLD_STATUS_FAILED;
    }
    const MCAN_ECCConfigParams ecc = {ip.eccConfig.enable, ip.eccConfig.enableChk, ip.eccConfig.enableRdModWr};
    MCAN_lld_eccConfig(base, &ecc);
    MCAN_lld_clearIntrStatus(base, CANFDLLD_INTR_MASK);
    // Clears stale new-data bits of all 64 buffers, so the first interrupt reports only new
    // frames.
    const MCAN_RxNewDataStatus all = {0xFFFFFFFFU, 0xFFFFFFFFU};
    MCAN_lld_clearNewDataStatus(base, &all);
    if (ip.eccConfig.enable == 1U) {
        MCAN_lld_eccEnableIntr(base, CANFDLLD_MCANECCErrType_SEC, 1U);
        MCAN_lld_eccEnableIntr(base, CANFDLLD_MCANECCErrType_DED, 1U);
    }
    MCAN_lld_enableIntr(base, CANFDLLD_INTR_MASK, 1U);
    MCAN_lld_selectIntrLine(base, CANFDLLD_INTR_MASK, MCAN_INTR_LINE_NUM_0);
    MCAN_lld_enableIntrLine(base, MCAN_INTR_LINE_NUM_0, 1U);
    waitOpMode(base, MCAN_OPERATION_MODE_NORMAL);
    for (uint32_t d = 0; d < 16U; d++) {
        // Copies the 16-entry table of payload sizes per length code; writeDma picks its code from
        // it.
        handle->mcanDataSize[d] = static_cast<uint8_t>(gDataSize[d]);
    }
    handle->state = CANFDLLD_DriverState_STARTED;
    return 0;
}

// Only marks the object stopped and forgets its message objects; controller registers, buffer
// mappings and EDMA resources are left as they are.
int32_t CANFD_lld_deInit(CANFDLLD_Handle handle)
{
    if (handle == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    handle->state = CANFDLLD_DriverState_STOPPED;
    for (uint32_t n = 0; n < CANFDLLD_MAX_MSG_OBJECTS; n++) {
        handle->msgObjectHandle[n] = nullptr;
    }
    return 0;
}

int32_t CANFD_lld_configBitTime(CANFDLLD_Handle handle, const CANFDLLD_MCANBitTimingParams *q)
{
    if (!initialised(handle) || q == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    const uint32_t base = handle->regBaseAddress;
    waitOpMode(base, MCAN_OPERATION_MODE_SW_INIT);
    // The caller gives plain counts and the registers take counts minus one, with propSeg and
    // pseg1 merged. For example brp 2, propSeg 5, pseg1 6, pseg2 4 and sjw 1 become 1, 10, 3 and
    // 0.
    const MCAN_BitTimingParams p = {q->nomBrp - 1U,  q->nomPropSeg + q->nomPseg1 - 1U,   q->nomPseg2 - 1U,
                                    q->nomSjw - 1U,  q->dataBrp - 1U,
                                    q->dataPropSeg + q->dataPseg1 - 1U, q->dataPseg2 - 1U, q->dataSjw - 1U};
    const int32_t status = MCAN_lld_setBitTime(base, &p);
    waitOpMode(base, MCAN_OPERATION_MODE_NORMAL);
    return status;
}

int32_t CANFD_lld_createMsgObject(CANFDLLD_Handle handle, CANFDLLD_MsgObjHandle m)
{
    if (!initialised(handle) || m == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    m->ptrCanFdObj = handle;
    uint32_t slot = 0;
    // Takes the first free object slot; each failure below gives that slot back.
    while (slot < CANFDLLD_MAX_MSG_OBJECTS && handle->msgObjectHandle[slot] != nullptr) {
        slot++;
    }
    if (slot == CANFDLLD_MAX_MSG_OBJECTS) {
        return CANFDLLD_STATUS_NO_SLOT;
    }
    handle->msgObjectHandle[slot] = m;
    m->messageObjNum = slot;
    const uint32_t base = handle->regBaseAddress;
    const bool dma = m->enableDmaMode == 1U;

    if (m->direction == CANFDLLD_Direction_TX) {
        // With an EDMA handle, DMA objects get buffers 0 to CANFDLLD_DMA_SLOTS - 1 and other
        // objects the rest; without one, any buffer may be used.
        uint32_t first = 0, last = CANFDLLD_MAX_TX_BUFFERS;
        if (handle->canfdDmaHandle != nullptr) {
            first = dma ? 0U : CANFDLLD_DMA_SLOTS;
            last = dma ? CANFDLLD_DMA_SLOTS : CANFDLLD_MAX_TX_BUFFERS;
        }
        uint32_t b = first;
        while (b < last && handle->txMapping[b] != nullptr) {
            b++;
        }
        if (b == last) {
            releaseObjectSlot(handle, m);
            return CANFDLLD_STATUS_NO_SLOT;
        }
        handle->txMapping[b] = m;
        m->txElement = b;
        m->memType = MCAN_MEM_TYPE_BUF;
        if (dma) {
            const int32_t status = CANFD_lld_createDmaTxMsgObject(handle, m);
            if (status != 0) {
                handle->txMapping[b] = nullptr;
                releaseObjectSlot(handle, m);
                return status;
            }
        }
        (void)MCAN_lld_txBufTransIntrEnable(base, b, 1U);
        (void)MCAN_lld_txBufCancellationIntrEnable(base, b, 1U);
        return 0;
    }

    // The buffer number is also the filter number and the filter's target buffer.
    uint32_t b = 0;
    while (b < CANFDLLD_MAX_RX_BUFFERS && handle->rxMapping[b] != nullptr) {
        b++;
    }
    // The buffer's filter has the buffer's index: it must lie in the
    // configured list of the object's identifier kind.
    const bool extended = m->msgIdType == CANFDLLD_MCANXidType_29_BIT;
    const uint32_t filters = extended ? handle->initParams.msgRAMConfig.lse : handle->initParams.msgRAMConfig.lss;
    if (b == CANFDLLD_MAX_RX_BUFFERS || b >= filters) {
        releaseObjectSlot(handle, m);
        return CANFDLLD_STATUS_NO_SLOT;
    }
    handle->rxMapping[b] = m;
    m->rxElement = b;
    m->memType = MCAN_MEM_TYPE_BUF;
    uint32_t event = 0;
    if (dma) {
        const int32_t status = CANFD_lld_createDmaRxMsgObject(handle, m);
        if (status != 0) {
            handle->rxMapping[b] = nullptr;
            releaseObjectSlot(handle, m);
            return status;
        }
        // A DMA object's filter also raises the filter event of its slot, which requests that
        // slot's RX transfer.
        event = CANFD_lld_getFilterEventConfig(m->dmaEventNo);
    }
    if (extended) {
        const MCAN_ExtMsgIDFilterElement f = {m->startMsgId & 0x1FFFFFFFU, 7U, b | event, 0U};
        MCAN_lld_addExtMsgIDFilter(base, b, &f);
    } else {
        const MCAN_StdMsgIDFilterElement f = {b | event, m->startMsgId & 0x7FFU, 7U, 0U};
        MCAN_lld_addStdMsgIDFilter(base, b, &f);
    }
    return 0;
}

int32_t CANFD_lld_deleteMsgObject(CANFDLLD_MsgObjHandle m)
{
    if (m == nullptr || m->ptrCanFdObj == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    CANFDLLD_Object *o = m->ptrCanFdObj;
    // The object slot is cleared only if it still holds this object, so a stale record cannot free
    // another object's slot.
    if (m->messageObjNum < CANFDLLD_MAX_MSG_OBJECTS && o->msgObjectHandle[m->messageObjNum] == m) {
        o->msgObjectHandle[m->messageObjNum] = nullptr;
    }
    bool givenUp = true;
    if (m->direction == CANFDLLD_Direction_TX) {
        if (m->txElement < CANFDLLD_MAX_TX_BUFFERS && o->txMapping[m->txElement] == m) {
            // Unmapped and its report dropped first, so that the handler,
            // also while the frame ends its attempt, reports nothing more
            // of it, to it or to the buffer's next object.
            o->txMapping[m->txElement] = nullptr;
            o->txStatus[m->txElement] = 0U;
            givenUp = cancelTx(o->regBaseAddress, m->txElement);
        }
        if (m->enableDmaMode == 1U) {
            (void)CANFD_lld_deleteDmaTxMsgObject(o, m);
        }
    } else {
        if (m->rxElement < CANFDLLD_MAX_RX_BUFFERS && o->rxMapping[m->rxElement] == m) {
            // Unmapped before the filter is switched off, so the handler stops delivering to this
            // object first.
            o->rxMapping[m->rxElement] = nullptr;
            releaseRxBuffer(o, m);
        }
        if (m->enableDmaMode == 1U) {
            (void)CANFD_lld_deleteDmaRxMsgObject(o, m);
        }
    }
    // A failure means the request was still pending after the wait; the buffer is unmapped and its
    // DMA slot freed all the same.
    return givenUp ? 0 : CANFDLLD_STATUS_FAILED;
}

int32_t CANFD_lld_setOptions(CANFDLLD_Handle handle, const CANFDLLD_OptionTLV *opt)
{
    if (!initialised(handle) || opt == nullptr || opt->value == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    const uint32_t base = handle->regBaseAddress;
    switch (opt->type) {
    case CANFDLLD_Option_MCAN_MODE: {
        const uint8_t mode = *static_cast<const uint8_t *>(opt->value);
        // The value 0 or 1 is passed to waitOpMode unchanged as the operation mode.
        if (opt->length != 1 || mode > 1U) {
            return CANFDLLD_STATUS_INVALID_ARG;
        }
        waitOpMode(base, mode);
        return 0;
    }
    case CANFDLLD_Option_MCAN_LOOPBACK: {
        if (opt->length != static_cast<int32_t>(sizeof(CANFDLLD_MCANLoopbackCfgParams))) {
            return CANFDLLD_STATUS_INVALID_ARG;
        }
        const CANFDLLD_MCANLoopbackCfgParams *lb = static_cast<const CANFDLLD_MCANLoopbackCfgParams *>(opt->value);
        // Loopback can only be changed in software init mode, so the controller leaves normal mode
        // for the change and returns to it afterwards.
        waitOpMode(base, MCAN_OPERATION_MODE_SW_INIT);
        MCAN_lld_lpbkModeEnable(base, lb->mode, lb->enable != 0U ? 1U : 0U);
        waitOpMode(base, MCAN_OPERATION_MODE_NORMAL);
        return 0;
    }
    case CANFDLLD_Option_MCAN_POWER_DOWN: {
        const uint8_t v = *static_cast<const uint8_t *>(opt->value);
        if (opt->length != 1 || v > 1U) {
            return CANFDLLD_STATUS_INVALID_ARG;
        }
        if (v == 1U) {
            // Both directions spin with no timeout for the clock-stop acknowledge to match the
            // request.
            MCAN_lld_addClockStopRequest(base, 1U);
            while (MCAN_lld_getClkStopAck(base) != 1U) {
            }
            handle->state = CANFDLLD_DriverState_SLEEP;
        } else {
            MCAN_lld_addClockStopRequest(base, 0U);
            while (MCAN_lld_getClkStopAck(base) != 0U) {
            }
            waitOpMode(base, MCAN_OPERATION_MODE_NORMAL);
            handle->state = CANFDLLD_DriverState_STARTED;
        }
        return 0;
    }
    default:
        return CANFDLLD_STATUS_INVALID_ARG;
    }
}

void CANFD_lld_int0Isr(void *args)
{
    CANFDLLD_Object *o = static_cast<CANFDLLD_Object *>(args);
    if (o == nullptr) {
        return;
    }
    o->interrupts++;
    const uint32_t base = o->regBaseAddress;
    // All flags are read and cleared before any handling, so an event raised during handling sets
    // its flag again for the next interrupt.
    const uint32_t flags = MCAN_lld_getIntrStatus(base);
    MCAN_lld_clearIntrStatus(base, flags);
    if ((flags & kIntrBusOff) != 0U) {
        o->busOffInterrupts++;
        // Bus-off leaves the state STOPPED; nothing here starts the controller again.
        o->state = CANFDLLD_DriverState_STOPPED;
        CANFD_lld_errStatusAppCallBack(o, CANFDLLD_Reason_BUSOFF, nullptr);
    }
    if ((flags & kIntrPed) != 0U) {
        o->protoDataErrInterrupts++;
        CANFD_lld_errStatusAppCallBack(o, CANFDLLD_Reason_PROTOCOL_ERR_DATA_PHASE, nullptr);
    }
    if ((flags & kIntrPea) != 0U) {
        o->protoArbErrInterrupts++;
        CANFD_lld_errStatusAppCallBack(o, CANFDLLD_Reason_PROTOCOL_ERR_ARB_PHASE, nullptr);
    }
    if ((flags & kIntrTc) != 0U) {
        reportTx(o, MCAN_lld_getTxBufTransmissionStatus(base), true);
    }
    if ((flags & kIntrDrx) != 0U) {
        // Each buffer's element is read before its new-data bit is cleared:
        // while the bit is set the controller stores no other frame there.
        MCAN_RxNewDataStatus nd{};
        MCAN_lld_getNewDataStatus(base, &nd);
        // Only buffers 0 to 31, the low status word, can have an object mapped.
        for (uint32_t b = 0; b < CANFDLLD_MAX_RX_BUFFERS; b++) {
            if ((nd.statusLow & (1U << b)) == 0U) {
                continue;
            }
            CANFDLLD_MessageObject *m = o->rxMapping[b];
            const bool read = m != nullptr && m->enableDmaMode != 1U;  // EDMA copied a DMA object's element
            if (read) {
                MCAN_lld_readMsgRam(base, MCAN_MEM_TYPE_BUF, m->rxElement, 0U, &o->rxBuffElem);
            }
            const MCAN_RxNewDataStatus taken = {1U << b, 0U};
            MCAN_lld_clearNewDataStatus(base, &taken);
            if (m != nullptr) {
                m->interruptsRxed++;
            }
            if (read) {
                CANFD_lld_dataAppCallBack(m, CANFDLLD_Reason_RX);
            }
        }
        if (nd.statusHigh != 0U) {
            const MCAN_RxNewDataStatus high = {0U, nd.statusHigh};  // buffers 32 to 63 map no object
            MCAN_lld_clearNewDataStatus(base, &high);
        }
    }
    if ((flags & kIntrFifo0New) != 0U) {
        processFIFOElements(o, 0U);
    }
    if ((flags & kIntrFifo0Lost) != 0U) {
        CANFD_lld_errStatusAppCallBack(o, CANFDLLD_Reason_RX_FIFO0_MSG_LOST, nullptr);
    }
    if ((flags & kIntrFifo1New) != 0U) {
        processFIFOElements(o, 1U);
    }
    if ((flags & kIntrFifo1Lost) != 0U) {
        CANFD_lld_errStatusAppCallBack(o, CANFDLLD_Reason_RX_FIFO1_MSG_LOST, nullptr);
    }
    // Cancellation reports come last, after the completions and receptions above.
    if ((flags & kIntrTcf) != 0U) {
        reportTx(o, MCAN_lld_txBufCancellationStatus(base), false);
    }
}

// ------------------------------------------------------------------ EDMA

int32_t CANFD_lld_dmaOpen(CANFDLLD_Handle handle, CANFDLLD_DmaChConfig cfg)
{
    if (handle == nullptr || handle->canfdDmaHandle == nullptr || cfg == nullptr) {
        return CANFDLLD_STATUS_FAILED;
    }
    EDMA_Handle edma = handle->canfdDmaHandle;
    cfg->edmaBaseAddr = EDMA_getBaseAddr(edma);
    cfg->edmaRegionId = EDMA_getRegionId(edma);
    // Region ids above 7 and an EDMA driver without interrupts are refused; RX runs rely on
    // completion interrupts.
    if (cfg->edmaBaseAddr == 0U || cfg->edmaRegionId > 7U || EDMA_isInterruptEnabled(edma) != 1U) {
        return CANFDLLD_STATUS_FAILED;
    }
    cfg->isOpen = 1U;
    cfg->edmaTxChAlloc = 0U;
    cfg->edmaRxChAlloc = 0U;
    // Every code and set starts as kFree, so freeSlot and allocSlot know that none is held.
    for (uint32_t k = 0; k < CANFDLLD_DMA_SLOTS; k++) {
        cfg->edmaTxTcc[k] = kFree;
        cfg->edmaTxParam[k] = kFree;
        cfg->edmaRxTcc[k] = kFree;
        cfg->edmaRxParam[k] = kFree;
    }
    return 0;
}

int32_t CANFD_lld_createDmaTxMsgObject(CANFDLLD_Object *o, CANFDLLD_MessageObject *m)
{
    if (!dmaReady(o) || m == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    CANFDLLD_EdmaChConfig *cfg = o->canfdDmaChCfg;
    uint32_t k = 0;
    // The first free TX slot is taken, and its bit is given back if the allocation fails.
    while (k < CANFDLLD_DMA_SLOTS && (cfg->edmaTxChAlloc & (1U << k)) != 0U) {
        k++;
    }
    if (k == CANFDLLD_DMA_SLOTS) {
        return CANFDLLD_STATUS_NO_SLOT;
    }
    cfg->edmaTxChAlloc |= 1U << k;
    m->dmaEventNo = k;
    const int32_t status =
        allocSlot(o->canfdDmaHandle, cfg, cfg->edmaTxChId[k], &cfg->edmaTxTcc[k], &cfg->edmaTxParam[k], kTxQueue);
    if (status != 0) {
        cfg->edmaTxChAlloc &= ~(1U << k);
    }
    return status;
}

int32_t CANFD_lld_createDmaRxMsgObject(CANFDLLD_Object *o, CANFDLLD_MessageObject *m)
{
    if (!dmaReady(o) || m == nullptr) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    // The slot is the caller's choice in txElement; only three exist.
    const uint32_t k = m->txElement;
    if (k >= CANFDLLD_DMA_SLOTS || (o->canfdDmaChCfg->edmaRxChAlloc & (1U << k)) != 0U) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    CANFDLLD_EdmaChConfig *cfg = o->canfdDmaChCfg;
    m->dmaEventNo = k;
    int32_t status =
        allocSlot(o->canfdDmaHandle, cfg, cfg->edmaRxChId[k], &cfg->edmaRxTcc[k], &cfg->edmaRxParam[k], kRxQueue);
    if (status != 0) {
        return status;
    }
    Edma_IntrObject *intr = &cfg->edmaIntrObjRx[k];
    intr->tccNum = cfg->edmaRxTcc[k];
    intr->cbFxn = CANFD_edmaIsrRx;
    intr->appData = m;
    status = EDMA_registerIntr(o->canfdDmaHandle, intr);
    if (status != 0) {
        freeSlot(o->canfdDmaHandle, cfg, cfg->edmaRxChId[k], &cfg->edmaRxTcc[k], &cfg->edmaRxParam[k], kRxQueue);
        return status;
    }
    // The slot is marked taken only once its interrupt is registered; on failure freeSlot returns
    // everything.
    cfg->edmaRxChAlloc |= 1U << k;
    return 0;
}

int32_t CANFD_lld_deleteDmaTxMsgObject(CANFDLLD_Object *o, CANFDLLD_MessageObject *m)
{
    if (!dmaReady(o) || m == nullptr || m->dmaEventNo >= CANFDLLD_DMA_SLOTS) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    CANFDLLD_EdmaChConfig *cfg = o->canfdDmaChCfg;
    const uint32_t k = m->dmaEventNo;
    freeSlot(o->canfdDmaHandle, cfg, cfg->edmaTxChId[k], &cfg->edmaTxTcc[k], &cfg->edmaTxParam[k], kTxQueue);
    cfg->edmaTxChAlloc &= ~(1U << k);
    return 0;
}

int32_t CANFD_lld_deleteDmaRxMsgObject(CANFDLLD_Object *o, CANFDLLD_MessageObject *m)
{
    if (!dmaReady(o) || m == nullptr || m->dmaEventNo >= CANFDLLD_DMA_SLOTS) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    CANFDLLD_EdmaChConfig *cfg = o->canfdDmaChCfg;
    const uint32_t k = m->dmaEventNo;
    // The interrupt is unregistered only for a slot that createDmaRxMsgObject fully set up.
    if ((cfg->edmaRxChAlloc & (1U << k)) != 0U) {
        (void)EDMA_unregisterIntr(o->canfdDmaHandle, &cfg->edmaIntrObjRx[k]);
    }
    freeSlot(o->canfdDmaHandle, cfg, cfg->edmaRxChId[k], &cfg->edmaRxTcc[k], &cfg->edmaRxParam[k], kRxQueue);
    cfg->edmaRxChAlloc &= ~(1U << k);
    return 0;
}

// The controller reads the filter-event field (bits 8:6 of the second
// identifier field) as one value: 1 to 3 raise filter event 0 to 2, the DMA
// request of RX slot 0 to 2; 0 raises none.
uint32_t CANFD_lld_getFilterEventConfig(uint32_t slot) { return ((slot + 1U) & 7U) << 6; }

int32_t CANFD_lld_writeDma(CANFDLLD_MsgObjHandle m, uint32_t id, CANFDLLD_MCANFrameType frameType, uint32_t length,
                           uint32_t count, const uint8_t *data)
{
    if (m == nullptr || data == nullptr || length == 0U || length > MCAN_MAX_PAYLOAD_BYTES || count == 0U ||
        count > kMaxDmaTxFrames) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    // A classic frame carries at most 8 bytes.
    if (frameType != CANFDLLD_MCANFrameType_FD && length > 8U) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    CANFDLLD_Object *o = m->ptrCanFdObj;
    if (!dmaRunReady(o) || m->enableDmaMode != 1U || m->txElement >= CANFDLLD_DMA_SLOTS) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    const uint32_t base = o->regBaseAddress;
    // A buffer whose last request is still pending is not overwritten.
    if ((MCAN_lld_getTxBufReqPend(base) & (1U << m->txElement)) != 0U) {
        return CANFDLLD_STATUS_PENDING;
    }
    MCAN_TxBufElement e{};
    const bool fd = frameType == CANFDLLD_MCANFrameType_FD;
    e.brs = fd ? 1U : 0U;
    e.fdf = fd ? 1U : 0U;
    if (m->msgIdType == CANFDLLD_MCANXidType_29_BIT) {
        e.xtd = 1U;
        e.id = id & 0x1FFFFFFFU;
    } else {
        // A standard identifier sits in bits 28 to 18 of the identifier field.
        e.id = (id & 0x7FFU) << 18;
    }
    uint32_t dlc = 0;
    // Picks the smallest length code whose payload size reaches length; 15 is the largest.
    while (dlc < 15U && o->mcanDataSize[dlc] < length) {
        dlc++;
    }
    e.dlc = dlc;
    for (uint32_t k = 0; k < MCAN_MAX_PAYLOAD_BYTES; k++) {
        // Bytes past length are padded, so the element always holds a full payload.
        e.data[k] = k < length ? data[k] : 0xCCU;
    }
    // Order: the first frame is written by the CPU, EDMA is armed for the rest, txStatus is set so
    // the completion gets reported, and only then is the request added.
    MCAN_lld_writeMsgRam(base, MCAN_MEM_TYPE_BUF, m->txElement, &e);
    (void)CANFD_lld_configureDmaTx(o, m, length, count, data);
    o->txStatus[m->txElement] = 1U;
    (void)MCAN_lld_txBufAddReq(base, m->txElement);
    m->messageProcessed++;
    return 0;
}

int32_t CANFD_lld_writeDmaTriggerNext(CANFDLLD_MsgObjHandle m)
{
    // Only the request is added again; the data for the next frame is copied by the EDMA run set
    // up in CANFD_lld_writeDma.
    if (m == nullptr || !initialised(m->ptrCanFdObj) || m->txElement >= CANFDLLD_MAX_TX_BUFFERS) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    CANFDLLD_Object *o = m->ptrCanFdObj;
    if ((MCAN_lld_getTxBufReqPend(o->regBaseAddress) & (1U << m->txElement)) != 0U) {
        return CANFDLLD_STATUS_PENDING;
    }
    o->txStatus[m->txElement] = 1U;
    (void)MCAN_lld_txBufAddReq(o->regBaseAddress, m->txElement);
    return 0;
}

int32_t CANFD_lld_readDmaConfig(CANFDLLD_MsgObjHandle m, uint8_t *data, uint32_t n)
{
    if (m == nullptr || data == nullptr || n == 0U || n > kMaxDmaRxFrames || !dmaRunReady(m->ptrCanFdObj) ||
        m->enableDmaMode != 1U || m->dmaEventNo >= CANFDLLD_DMA_SLOTS) {
        return CANFDLLD_STATUS_INVALID_ARG;
    }
    // Each element is copied whole, header included, so data must hold n x 72 bytes.
    return CANFD_lld_configureDmaRx(m->ptrCanFdObj, m, kElementBytes, n, data);
}

int32_t CANFD_lld_configureDmaTx(CANFDLLD_Object *o, CANFDLLD_MessageObject *m, uint32_t length, uint32_t count,
                                 const uint8_t *data)
{
    CANFDLLD_EdmaChConfig *cfg = o->canfdDmaChCfg;
    const uint32_t k = m->dmaEventNo;
    // The frame counter starts at 1, because the first frame is already in the buffer.
    m->dmaMsgConfig = CANFDLLD_DmaMsgConfig{length, count, data, 1U};
    disableChannel(cfg, cfg->edmaTxChId[k]);
    if (count < 2U) {
        return 0;  // one frame: nothing follows, the channel stays off
    }
    // count - 1 frames follow the first: one copy per DMA request, and no
    // request can read past the caller's array.
    EDMACCPaRAMEntry p;
    EDMACCPaRAMEntry_init(&p);
    // The copies start at the second frame and write just past the buffer's 8-byte header, so the
    // identifier and length code set by writeDma stay.
    p.srcAddr = bus_address(data + length);
    p.destAddr = bus_address(reinterpret_cast<const void *>(
        static_cast<uintptr_t>(o->regBaseAddress + MCAN_lld_getWriteMsgElemAddress(o->regBaseAddress,
                                                                                    MCAN_MEM_TYPE_BUF, m->txElement) +
                               8U)));
    p.aCnt = static_cast<uint16_t>(length);
    // For count 5 and length 16 this gives 4 copies of 16 bytes; the source steps 16 bytes and the
    // destination stays put.
    p.bCnt = static_cast<uint16_t>(count - 1U);
    p.cCnt = 1U;
    p.bCntReload = static_cast<uint16_t>(count - 1U);
    p.srcBIdx = static_cast<int16_t>(length);
    p.destBIdx = 0;
    p.srcCIdx = 0;
    p.destCIdx = 0;
    p.linkAddr = EDMA_LINK_NONE;
    // No completion interrupt is enabled; the run is followed through the controller's transmit
    // interrupts and CANFD_lld_dmaTxCallBack.
    p.opt = (cfg->edmaTxTcc[k] << EDMA_OPT_TCC_SHIFT) & EDMA_OPT_TCC_MASK;
    EDMASetPaRAM(cfg->edmaBaseAddr, cfg->edmaTxParam[k], &p);
    armChannel(cfg, cfg->edmaTxChId[k]);
    return 0;
}

int32_t CANFD_lld_configureDmaRx(CANFDLLD_Object *o, CANFDLLD_MessageObject *m, uint32_t length, uint32_t count,
                                 const uint8_t *data)
{
    CANFDLLD_EdmaChConfig *cfg = o->canfdDmaChCfg;
    const uint32_t k = m->dmaEventNo;
    m->dmaMsgConfig = CANFDLLD_DmaMsgConfig{length, count, data, 0U};
    disableChannel(cfg, cfg->edmaRxChId[k]);
    EDMACCPaRAMEntry p;
    EDMACCPaRAMEntry_init(&p);
    // The source stays fixed on the buffer element and the destination steps by length, so count 3
    // fills 216 bytes.
    p.srcAddr = bus_address(reinterpret_cast<const void *>(static_cast<uintptr_t>(
        o->regBaseAddress +
        MCAN_lld_getReadMsgElemAddress(o->regBaseAddress, MCAN_MEM_TYPE_BUF, m->rxElement, 0U))));
    p.destAddr = bus_address(data);
    p.aCnt = static_cast<uint16_t>(length);
    p.bCnt = static_cast<uint16_t>(count);
    p.cCnt = 1U;
    p.bCntReload = static_cast<uint16_t>(count);
    p.srcBIdx = 0;
    p.destBIdx = static_cast<int16_t>(length);
    p.srcCIdx = 0;
    p.destCIdx = 0;
    p.linkAddr = EDMA_LINK_NONE;
    // Both intermediate and final completion interrupts are enabled, so CANFD_edmaIsrRx runs after
    // each element.
    p.opt = ((cfg->edmaRxTcc[k] << EDMA_OPT_TCC_SHIFT) & EDMA_OPT_TCC_MASK) | EDMA_OPT_TCINTEN_MASK |
            EDMA_OPT_ITCINTEN_MASK;
    EDMASetPaRAM(cfg->edmaBaseAddr, cfg->edmaRxParam[k], &p);
    armChannel(cfg, cfg->edmaRxChId[k]);
    return 0;
}

void CANFD_lld_dmaTxCallBack(CANFDLLD_MessageObject *m)
{
    CANFDLLD_DmaMsgConfig &c = m->dmaMsgConfig;
    // With 3 frames: the first report has counter 1 (more frames); the second has 2, moves the
    // counter to 3 and disables the channel; the third has 3 and reports the end of the run.
    // Reports after that return here.
    if (c.currentMsgNum > c.numMsgs) {
        return;
    }
    const CANFDLLD_EdmaChConfig *cfg = m->ptrCanFdObj->canfdDmaChCfg;
    void *next = const_cast<uint8_t *>(c.data + static_cast<size_t>(c.dataLengthPerMsg) * c.currentMsgNum);
    const bool last = c.currentMsgNum == c.numMsgs;
    c.currentMsgNum++;
    if (c.currentMsgNum >= c.numMsgs) {
        // The last frame is in the buffer (or sent): no request may copy more.
        disableChannel(cfg, cfg->edmaTxChId[m->dmaEventNo]);
    }
    CANFD_dmaTxCompletionCallback(m, next, last ? CANFDLLD_DMA_RUN_COMPLETE : CANFDLLD_DMA_MORE_FRAMES);
}

void CANFD_edmaIsrRx(Edma_IntrHandle intrHandle, void *args)
{
    (void)intrHandle;
    CANFDLLD_MessageObject *m = static_cast<CANFDLLD_MessageObject *>(args);
    if (m == nullptr || m->ptrCanFdObj == nullptr) {
        return;
    }
    CANFDLLD_DmaMsgConfig &c = m->dmaMsgConfig;
    const CANFDLLD_EdmaChConfig *cfg = m->ptrCanFdObj->canfdDmaChCfg;
    const uint32_t k = m->dmaEventNo;
    // One completion interrupt may stand for several elements: the
    // parameter set's remaining array count tells how many are done.
    const uint32_t word2 = HW_RD_REG32_RAW(cfg->edmaBaseAddr + EDMA_ParamSet(cfg->edmaRxParam[k]) + 8U);
    // The upper half of the set's third word is read as the arrays still to copy. With 4 frames
    // and 1 remaining, 3 are done, and the loop reports each one not reported yet.
    const uint32_t remaining = word2 >> 16;
    // A remaining count larger than the run is taken to mean the whole run is done.
    const uint32_t done = remaining <= c.numMsgs ? c.numMsgs - remaining : c.numMsgs;
    while (c.currentMsgNum < done) {
        c.currentMsgNum++;
        void *next = const_cast<uint8_t *>(c.data + static_cast<size_t>(kElementBytes) * c.currentMsgNum);
        if (c.currentMsgNum == c.numMsgs) {
            disableChannel(cfg, cfg->edmaRxChId[k]);
            CANFD_dmaRxCompletionCallback(m, next, CANFDLLD_DMA_RUN_COMPLETE);
        } else {
            CANFD_dmaRxCompletionCallback(m, next, CANFDLLD_DMA_MORE_FRAMES);
        }
    }
}

}  // extern "C"
