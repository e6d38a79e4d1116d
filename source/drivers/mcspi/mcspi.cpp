// McSPI driver: open/close, channel set-up, polled and interrupt transfers.
// The DMA mode hands each transfer to the backend of mcspi_dma.cpp.
#include <drivers/mcspi/mcspi.h>

#include <string.h>

#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/DebugP.h>

#include "hw_access.h"

// Driver-wide state: the lock stays NULL until MCSPI_init constructs the mutex, and open and close
// assert it and serialise on it.
MCSPI_DriverObject gMcspiDrvObj = {NULL, {}};

namespace {

// The FIFO size in bytes, used as the full trigger level outside interrupt mode.
constexpr uint32_t kFifoDepthBytes = 64U;
// Largest ratio a controller accepts when the ratio is a power of two: log2 of 15 still fits the
// 4-bit divider field.
constexpr uint32_t kMaxPowerOfTwoRatio = 1U << 15;  // the 4-bit divider's log2
// Largest ratio otherwise: 4096 - 1 = 4095 splits into 255 for the 8-bit extension and 15 for the
// 4-bit divider.
constexpr uint32_t kMaxSingleClockRatio = 4096U;    // 8-bit extension and 4-bit divider

// Raw 32-bit register access at the instance's translated base address plus a register offset.
uint32_t rd(const MCSPI_Object *obj, uint32_t off) { return HW_RD_REG32_RAW(obj->baseAddr + off); }
void wr(const MCSPI_Object *obj, uint32_t off, uint32_t v) { HW_WR_REG32_RAW(obj->baseAddr + off, v); }
// Read-modify-write helpers: only the named bits change and the others keep their values.
void setBits(const MCSPI_Object *obj, uint32_t off, uint32_t bits) { wr(obj, off, rd(obj, off) | bits); }
void clearBits(const MCSPI_Object *obj, uint32_t off, uint32_t bits) { wr(obj, off, rd(obj, off) & ~bits); }

// Collects the status bits a channel's transfer can raise, for clearing after a transfer or on
// stop; the RX0 overflow bit is added for channel 0 alone.
uint32_t chStatusBits(uint32_t ch)
{
    uint32_t bits = MCSPI_IRQ_TX_EMPTY(ch) | MCSPI_IRQ_TX_UNDERFLOW(ch) | MCSPI_IRQ_RX_FULL(ch) | MCSPI_IRQ_EOW;
    if (ch == 0U) {
        bits |= MCSPI_IRQ_RX0_OVERFLOW;
    }
    return bits;
}

// Status is write-one-to-clear; the system-test bit 11 is cleared first.
void clearStatus(const MCSPI_Object *obj, uint32_t bits)
{
    clearBits(obj, MCSPI_SYST, MCSPI_SYST_SSB);
    wr(obj, MCSPI_IRQSTATUS, bits);
}

bool isController(const MCSPI_Object *obj) { return obj->openPrms.msMode == MCSPI_MS_MODE_CONTROLLER; }

// The driver drives chip select itself only for a controller opened with chMode 1.
bool drivesCs(const MCSPI_Config *cfg)
{
    return cfg->attrs->chMode == 1U && isController(cfg->object);
}

void enableChannel(const MCSPI_Object *obj, uint32_t ch) { setBits(obj, MCSPI_CHCTRL(ch), MCSPI_CHCTRL_EN); }
void disableChannel(const MCSPI_Object *obj, uint32_t ch) { clearBits(obj, MCSPI_CHCTRL(ch), MCSPI_CHCTRL_EN); }

// csEnable records that chip select is not yet forced. Once forced it stays forced across
// transfers until one with csDisable set releases it. For example, a transfer with csDisable 0
// leaves it asserted, and a following transfer with csDisable 1 skips the force and then releases
// it.
void forceCsIfNeeded(const MCSPI_Config *cfg, MCSPI_ChObject *chObj, uint32_t ch)
{
    if (drivesCs(cfg) && chObj->csEnable == 1U) {
        setBits(cfg->object, MCSPI_CHCONF(ch), MCSPI_CHCONF_FORCE);
        chObj->csEnable = 0U;
    }
}

void releaseCsIfDone(const MCSPI_Config *cfg, MCSPI_ChObject *chObj, uint32_t ch)
{
    if (drivesCs(cfg) && chObj->csDisable == 1U) {
        clearBits(cfg->object, MCSPI_CHCONF(ch), MCSPI_CHCONF_FORCE);
        chObj->csEnable = 1U;
    }
}

// Both FIFO-enable bits are cleared first so a channel reused with another transfer mode does not
// keep the previous direction's FIFO.
void fifoEnableBits(const MCSPI_Object *obj, uint32_t ch, uint32_t trMode)
{
    uint32_t conf = rd(obj, MCSPI_CHCONF(ch)) & ~(MCSPI_CHCONF_FFEW | MCSPI_CHCONF_FFER);
    if (trMode == MCSPI_TR_MODE_TX_RX) {
        conf |= MCSPI_CHCONF_FFEW | MCSPI_CHCONF_FFER;
    } else if (trMode == MCSPI_TR_MODE_TX_ONLY) {
        conf |= MCSPI_CHCONF_FFEW;
    } else {
        conf |= MCSPI_CHCONF_FFER;
    }
    wr(obj, MCSPI_CHCONF(ch), conf);
}

// Words per FIFO chunk for the direction that paces the transfer. The depths come from trigger
// levels of 16, 32 or 64 bytes shifted by 0 to 2, so they are powers of two, which the masks in
// the callers rely on.
uint32_t chunkDepth(const MCSPI_ChObject *chObj)
{
    return (chObj->chCfg.trMode == MCSPI_TR_MODE_RX_ONLY) ? chObj->effRxFifoDepth : chObj->effTxFifoDepth;
}

// The controller's word count is first set to the largest multiple of the chunk depth; the
// remainder r is loaded by startLastChunk after the first end-of-word event. Example: depth 16 and
// count 40 give r = 8 and bulk = 32.
void controllerFifoSetup(const MCSPI_Object *obj, MCSPI_ChObject *chObj, uint32_t ch, uint32_t count)
{
    const uint32_t r = count & (chunkDepth(chObj) - 1U);
    uint32_t bulk = count - r;
    uint32_t txLvl = chObj->txFifoTrigLvl;
    uint32_t rxLvl = chObj->rxFifoTrigLvl;
    // With depth 16 and count 10, bulk becomes 10 and each used trigger level becomes 10 words in
    // bytes, so one event covers the whole transfer. A direction whose level is 1 keeps it.
    if (bulk == 0U) {
        // The whole transfer is smaller than one FIFO load.
        bulk = r;
        if (txLvl != 1U) {
            txLvl = r << chObj->bufWidthShift;
        }
        if (rxLvl != 1U) {
            rxLvl = r << chObj->bufWidthShift;
        }
    }
    // Word count in the upper half, then RX and TX trigger levels, each stored as bytes minus one.
    wr(obj, MCSPI_XFERLEVEL, (bulk << 16) | ((rxLvl - 1U) << 8) | ((txLvl - 1U) & 0xFFU));
    fifoEnableBits(obj, ch, chObj->chCfg.trMode);
}

// Returns the largest d <= limit that divides count, so count splits into equal chunks. Example:
// count 40 and limit 16 give 10. A limit of 0 or 1 gives 1 unless count itself is within the
// limit.
uint32_t largestDivisor(uint32_t count, uint32_t limit)
{
    if (limit >= count) {
        return count;
    }
    for (uint32_t d = limit; d > 1U; d--) {
        if ((count % d) == 0U) {
            return d;
        }
    }
    return 1U;
}

// A peripheral programs no word count, only trigger levels. These are shrunk to a divisor of count
// so every RX or TX event moves one full chunk and the last chunk needs no reprogramming.
void peripheralFifoSetup(const MCSPI_Object *obj, MCSPI_ChObject *chObj, uint32_t ch, uint32_t count)
{
    const uint32_t shift = chObj->bufWidthShift;
    chObj->effTxFifoDepth = largestDivisor(count, chObj->txFifoTrigLvl >> shift);
    chObj->effRxFifoDepth = largestDivisor(count, chObj->rxFifoTrigLvl >> shift);
    wr(obj, MCSPI_XFERLEVEL,
       ((((chObj->effRxFifoDepth << shift) - 1U) & 0xFFU) << 8) | (((chObj->effTxFifoDepth << shift) - 1U) & 0xFFU));
    fifoEnableBits(obj, ch, chObj->chCfg.trMode);
}

// Received words are masked to the data width and stored as 1, 2 or 4 bytes according to
// bufWidthShift; memcpy avoids any alignment requirement on the buffer. With no receive buffer the
// words are still read and counted, so the FIFO drains.
void readWords(const MCSPI_Object *obj, MCSPI_ChObject *chObj, uint32_t ch, uint32_t words)
{
    for (uint32_t i = 0U; i < words; i++) {
        const uint32_t value = rd(obj, MCSPI_RX(ch)) & chObj->dataWidthBitMask;
        if (chObj->curRxBufPtr != NULL) {
            if (chObj->bufWidthShift == 0U) {
                *chObj->curRxBufPtr = (uint8_t)value;
            } else if (chObj->bufWidthShift == 1U) {
                const uint16_t v16 = (uint16_t)value;
                memcpy(chObj->curRxBufPtr, &v16, sizeof v16);
            } else {
                memcpy(chObj->curRxBufPtr, &value, sizeof value);
            }
            chObj->curRxBufPtr += (1U << chObj->bufWidthShift);
        }
        chObj->curRxWords++;
    }
}

// With no transmit buffer, every word sent is the channel's defaultTxData.
void writeWords(const MCSPI_Object *obj, MCSPI_ChObject *chObj, uint32_t ch, uint32_t words)
{
    for (uint32_t i = 0U; i < words; i++) {
        uint32_t value = chObj->chCfg.defaultTxData;
        if (chObj->curTxBufPtr != NULL) {
            if (chObj->bufWidthShift == 0U) {
                value = *chObj->curTxBufPtr;
            } else if (chObj->bufWidthShift == 1U) {
                uint16_t v16;
                memcpy(&v16, chObj->curTxBufPtr, sizeof v16);
                value = v16;
            } else {
                memcpy(&value, chObj->curTxBufPtr, sizeof value);
            }
            chObj->curTxBufPtr += (1U << chObj->bufWidthShift);
        }
        wr(obj, MCSPI_TX(ch), value);
        chObj->curTxWords++;
    }
}

uint32_t minWords(uint32_t a, uint32_t b) { return (a < b) ? a : b; }

// Spins on the end-of-transfer flag with no time limit.
void waitEndOfTransfer(const MCSPI_Object *obj, uint32_t ch)
{
    while ((rd(obj, MCSPI_CHSTAT(ch)) & MCSPI_CHSTAT_EOT) == 0U) {
    }
}

// The channel is disabled while the word count and levels are rewritten, then re-enabled to clock
// the remaining r words. For depth 16 and count 40 this writes 8 << 16 with both used levels at 8
// bytes minus one. A direction at level 1 keeps field 0.
void startLastChunk(const MCSPI_Object *obj, MCSPI_ChObject *chObj, uint32_t ch, uint32_t count)
{
    disableChannel(obj, ch);
    const uint32_t shift = chObj->bufWidthShift;
    const uint32_t r = count & (chunkDepth(chObj) - 1U);
    uint32_t level = r << 16;
    if (chObj->rxFifoTrigLvl != 1U) {
        level |= (((r << shift) - 1U) & 0xFFU) << 8;
    }
    if (chObj->txFifoTrigLvl != 1U) {
        level |= ((r << shift) - 1U) & 0xFFU;
    }
    wr(obj, MCSPI_XFERLEVEL, level);
    enableChannel(obj, ch);
}

}  // namespace

extern "C" {

// One step of a controller transfer: 1 to continue, 0 when done.
uint32_t MCSPI_continueTxRx(MCSPI_Object *obj, MCSPI_ChObject *chObj, MCSPI_Transaction *transaction)
{
    const uint32_t ch = chObj->chCfg.chNum;
    const uint32_t count = transaction->count;
    const uint32_t trMode = chObj->chCfg.trMode;
    const uint32_t status = rd(obj, MCSPI_IRQSTATUS) & chObj->intrMask;
    if (status == 0U) {
        return 1U;
    }
    // Only the bits just read are cleared, so an event that arrives later stays set for the next
    // call.
    clearStatus(obj, status);
    if ((status & MCSPI_IRQ_RX_FULL(ch)) != 0U && trMode != MCSPI_TR_MODE_TX_ONLY) {
        // The minimum caps the final chunk at the words still owed, so the buffer is never
        // overrun.
        readWords(obj, chObj, ch, minWords(chObj->effRxFifoDepth, count - chObj->curRxWords));
    }
    if ((status & MCSPI_IRQ_TX_EMPTY(ch)) != 0U) {
        writeWords(obj, chObj, ch, minWords(chObj->effTxFifoDepth, count - chObj->curTxWords));
    }
    // Without an end-of-word event the programmed word count is still running.
    if ((status & MCSPI_IRQ_EOW) == 0U) {
        return 1U;
    }
    // At end-of-word the direction that paces the transfer decides: if it has words left, the
    // remainder chunk is started; otherwise the shift register must finish before the channel can
    // be stopped.
    if (trMode == MCSPI_TR_MODE_RX_ONLY) {
        if (chObj->curRxWords < count) {
            startLastChunk(obj, chObj, ch, count);
            return 1U;
        }
        waitEndOfTransfer(obj, ch);
    } else {
        if (chObj->curTxWords < count) {
            startLastChunk(obj, chObj, ch, count);
            return 1U;
        }
        waitEndOfTransfer(obj, ch);
        if (trMode != MCSPI_TR_MODE_TX_ONLY) {
            // The received tail below the RX trigger level raised no RX-full event, so it is
            // drained here after the last word has been shifted.
            readWords(obj, chObj, ch, count - chObj->curRxWords);
        }
    }
    // Events left over from the final drain are cleared so they do not start the next transfer.
    clearStatus(obj, chStatusBits(ch));
    return 0U;
}

// One step of a peripheral transfer: 1 to continue, 0 done, 2 error.
uint32_t MCSPI_continuePeripheralTxRx(MCSPI_Object *obj, MCSPI_ChObject *chObj, MCSPI_Transaction *transaction)
{
    const uint32_t ch = chObj->chCfg.chNum;
    const uint32_t count = transaction->count;
    const uint32_t trMode = chObj->chCfg.trMode;
    const uint32_t status = rd(obj, MCSPI_IRQSTATUS) & chObj->intrMask;
    uint32_t result = 1U;
    if (status == 0U) {
        return 1U;
    }
    clearStatus(obj, status);
    if ((status & MCSPI_IRQ_RX_FULL(ch)) != 0U && trMode != MCSPI_TR_MODE_TX_ONLY) {
        readWords(obj, chObj, ch, minWords(chObj->effRxFifoDepth, count - chObj->curRxWords));
        // In receiving modes completion is decided by the received count.
        result = (chObj->curRxWords < count) ? 1U : 0U;
    }
    if ((status & MCSPI_IRQ_TX_EMPTY(ch)) != 0U && trMode != MCSPI_TR_MODE_RX_ONLY) {
        writeWords(obj, chObj, ch, minWords(chObj->effTxFifoDepth, count - chObj->curTxWords));
        // In transmit-only mode the step is done once the FIFO and shift register are empty, so
        // the last word has left before the caller stops the channel.
        if (trMode == MCSPI_TR_MODE_TX_ONLY && chObj->curTxWords == count) {
            while ((rd(obj, MCSPI_CHSTAT(ch)) & MCSPI_CHSTAT_TXFFE) == 0U) {
            }
            waitEndOfTransfer(obj, ch);
            result = 0U;
        }
    }
    // An overflow or underflow makes the result 2 even if the counts are complete.
    if ((status & (MCSPI_IRQ_RX0_OVERFLOW | MCSPI_IRQ_TX_UNDERFLOW(ch))) != 0U) {
        result = 2U;
    }
    return result;
}

// Masks the channel's events, clears its status, releases chip select if the transaction asked for
// it, disables the channel and turns off its FIFOs. This order lets the final events be cleared
// before the channel goes idle.
void MCSPI_stopChannel(MCSPI_Object *obj, MCSPI_ChObject *chObj, uint32_t chNum)
{
    const MCSPI_Config *cfg = obj->handle;
    clearBits(obj, MCSPI_IRQENABLE, chObj->intrMask);
    clearStatus(obj, chStatusBits(chNum));
    releaseCsIfDone(cfg, chObj, chNum);
    disableChannel(obj, chNum);
    clearBits(obj, MCSPI_CHCONF(chNum), MCSPI_CHCONF_FFEW | MCSPI_CHCONF_FFER);
}

// Every instance object is zeroed so isOpen, handles and transfer slots start clear. The lock
// pointer is set only when the mutex is built, which open and close assert.
int32_t MCSPI_init(void)
{
    for (uint32_t i = 0U; i < gMcspiConfigNum; i++) {
        DebugP_assert(gMcspiConfig[i].object != NULL);
        memset(gMcspiConfig[i].object, 0, sizeof(MCSPI_Object));
    }
    const int32_t status = SemaphoreP_constructMutex(&gMcspiDrvObj.lockObj);
    if (status == SystemP_SUCCESS) {
        gMcspiDrvObj.lock = &gMcspiDrvObj.lockObj;
    }
    return status;
}

// Safe to call twice: the lock pointer is the flag that a mutex exists.
void MCSPI_deinit(void)
{
    if (gMcspiDrvObj.lock != NULL) {
        SemaphoreP_destruct(&gMcspiDrvObj.lockObj);
        gMcspiDrvObj.lock = NULL;
    }
}

// Defaults: a blocking controller transfer that waits forever, with no callback and no loopback.
void MCSPI_OpenParams_init(MCSPI_OpenParams *openPrms)
{
    if (openPrms != NULL) {
        openPrms->transferMode = MCSPI_TRANSFER_MODE_BLOCKING;
        openPrms->transferTimeout = SystemP_WAIT_FOREVER_TICKS;
        openPrms->transferCallbackFxn = NULL;
        openPrms->loopback = 0U;
        openPrms->msMode = MCSPI_MS_MODE_CONTROLLER;
    }
}

// Defaults: channel 0, 8-bit words, no buffers, and chip select released at the end.
void MCSPI_Transaction_init(MCSPI_Transaction *trans)
{
    if (trans != NULL) {
        trans->channel = 0U;
        trans->csDisable = 1U;
        trans->dataSize = 8U;
        trans->count = 0U;
        trans->txBuf = NULL;
        trans->rxBuf = NULL;
        trans->args = NULL;
        trans->status = MCSPI_TRANSFER_COMPLETED;
    }
}

// Sets the soft-reset bit and spins with no time limit until the module reports reset done.
static void resetModule(const MCSPI_Object *obj)
{
    setBits(obj, MCSPI_SYSCONFIG, MCSPI_SYSCONFIG_SOFTRESET);
    while ((rd(obj, MCSPI_SYSSTATUS) & MCSPI_SYSSTATUS_RESETDONE) == 0U) {
    }
}

static void closeInstance(MCSPI_Object *obj)
{
    // A transaction still in flight is dropped without its completion: the
    // reset below ends it, and nothing would free its slot otherwise, so a
    // reopened instance would refuse every transfer.
    const uintptr_t key = HwiP_disable();
    obj->currTransaction = NULL;
    HwiP_restore(key);
    resetModule(obj);
    // Semaphore and interrupt are destroyed only if they were built, because MCSPI_open also calls
    // close after a partial failure.
    if (obj->transferSem != NULL) {
        SemaphoreP_destruct(&obj->transferSemObj);
        obj->transferSem = NULL;
    }
    if (obj->hwiHandle != NULL) {
        HwiP_destruct(&obj->hwiObj);
        obj->hwiHandle = NULL;
    }
    obj->isOpen = 0U;
}

MCSPI_Handle MCSPI_open(uint32_t index, const MCSPI_OpenParams *openPrms)
{
    DebugP_assert(gMcspiDrvObj.lock != NULL);
    (void)SemaphoreP_pend(&gMcspiDrvObj.lockObj, SystemP_WAIT_FOREVER_TICKS);
    if (index >= gMcspiConfigNum) {
        SemaphoreP_post(&gMcspiDrvObj.lockObj);
        return NULL;
    }
    MCSPI_Config *cfg = &gMcspiConfig[index];
    MCSPI_Object *obj = cfg->object;
    const MCSPI_Attrs *attrs = cfg->attrs;
    DebugP_assert(obj != NULL && attrs != NULL);
    if (obj->isOpen == 1U) {
        SemaphoreP_post(&gMcspiDrvObj.lockObj);
        return NULL;
    }

    int32_t status = SystemP_SUCCESS;
    // The handle is stored first so the ISR argument and MCSPI_stopChannel can reach the
    // configuration.
    obj->handle = cfg;
    // Clears every channel's state, so MCSPI_chConfig must run again after each open.
    memset(obj->chObj, 0, sizeof obj->chObj);
    obj->baseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(attrs->baseAddr);
    if (openPrms != NULL) {
        obj->openPrms = *openPrms;
    } else {
        MCSPI_OpenParams_init(&obj->openPrms);
    }
    if (obj->openPrms.transferMode == MCSPI_TRANSFER_MODE_CALLBACK && obj->openPrms.transferCallbackFxn == NULL) {
        DebugP_logError("[MCSPI] Callback should be provided when using callback mode !!!\r\n");
        status = SystemP_FAILED;
    }
    // The DMA backend is opened only for a DMA instance, using the index from the open parameters.
    if (status == SystemP_SUCCESS && attrs->operMode == MCSPI_OPER_MODE_DMA) {
        obj->mcspiDmaHandle = MCSPI_dmaOpen(obj->openPrms.mcspiDmaIndex);
    }
    if (status == SystemP_SUCCESS) {
        resetModule(obj);
        wr(obj, MCSPI_SYSCONFIG, MCSPI_SYSCONFIG_AFTER_RESET);
        // The controller/peripheral mode goes at bit 2. The MCSPI_MODULCTRL_SINGLE bit of chMode
        // applies to a controller only. The pin-mode bit and init delay apply only with chMode 1,
        // and the delay only for a controller.
        uint32_t modulctrl = obj->openPrms.msMode << 2;
        if (isController(obj)) {
            modulctrl |= attrs->chMode & MCSPI_MODULCTRL_SINGLE;
        }
        if (attrs->chMode == 1U) {
            modulctrl |= (attrs->pinMode & 1U) << 1;
            if (isController(obj)) {
                modulctrl |= attrs->initDelay << MCSPI_MODULCTRL_INITDLY_SHIFT;
            }
        }
        wr(obj, MCSPI_MODULCTRL, modulctrl);
        // Loopback is set in a system register chosen by base address: instance A's register, else
        // instance B's.
        if (obj->openPrms.loopback == 1U) {
            const uint32_t cfgReg =
                (attrs->baseAddr == MCSPI_INSTANCE_A_BASE) ? MCSPI_APPSS_SPIA_CFG : MCSPI_APPSS_SPIB_CFG;
            HW_WR_REG32_RAW(cfgReg, HW_RD_REG32_RAW(cfgReg) | MCSPI_APPSS_SPI_CFG_LOOPBACK);
        }
        int32_t s = SemaphoreP_constructBinary(&obj->transferSemObj, 0U);
        if (s == SystemP_SUCCESS) {
            obj->transferSem = &obj->transferSemObj;
        }
        status += s;
        if (attrs->operMode == MCSPI_OPER_MODE_INTERRUPT) {
            HwiP_Params hwiPrms;
            HwiP_Params_init(&hwiPrms);
            hwiPrms.intNum = attrs->intrNum;
            // The ISR matches the mode, and the handler gets the configuration as its argument.
            hwiPrms.callback = isController(obj) ? &MCSPI_controllerIsr : &MCSPI_peripheralIsr;
            hwiPrms.priority = attrs->intrPriority;
            hwiPrms.args = cfg;
            s = HwiP_construct(&obj->hwiObj, &hwiPrms);
            if (s == SystemP_SUCCESS) {
                obj->hwiHandle = &obj->hwiObj;
            }
            status += s;
        }
    }
    if (status == SystemP_SUCCESS) {
        obj->isOpen = 1U;
        SemaphoreP_post(&gMcspiDrvObj.lockObj);
        return cfg;
    }
    // The lock is posted before MCSPI_close because close pends on it again.
    SemaphoreP_post(&gMcspiDrvObj.lockObj);
    MCSPI_close(cfg);
    return NULL;
}

void MCSPI_close(MCSPI_Handle handle)
{
    if (handle == NULL) {
        return;
    }
    MCSPI_Object *obj = handle->object;
    DebugP_assert(obj != NULL && handle->attrs != NULL && gMcspiDrvObj.lock != NULL);
    (void)SemaphoreP_pend(&gMcspiDrvObj.lockObj, SystemP_WAIT_FOREVER_TICKS);
    closeInstance(obj);
    SemaphoreP_post(&gMcspiDrvObj.lockObj);
}

int32_t MCSPI_chConfig(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg)
{
    // Rejects a closed instance, an out-of-range channel and a transfer mode above TX_ONLY.
    if (handle == NULL || chCfg == NULL || chCfg->chNum >= MCSPI_MAX_NUM_CHANNELS ||
        chCfg->trMode > MCSPI_TR_MODE_TX_ONLY || handle->object->isOpen != 1U) {
        return SystemP_FAILED;
    }
    MCSPI_Object *obj = handle->object;
    const MCSPI_Attrs *attrs = handle->attrs;
    const uint32_t ch = chCfg->chNum;
    if (!isController(obj) && ch != 0U) {
        DebugP_logError("[MCSPI] Only channel 0 supported in peripheral mode !!!\r\n");
        return SystemP_FAILED;
    }
    // Clock ratio, at least 1 (a rate above the input clock runs at the
    // input clock). A controller is refused no rate at all, or one slower
    // than the dividers reach (log2 up to 15 for a power of two, else 4096
    // single clocks): the fields would otherwise wrap to a much faster clock.
    // A peripheral is clocked by the other controller and keeps any rate.
    if (isController(obj) && chCfg->bitRate == 0U) {
        return SystemP_FAILED;
    }
    // Ceiling division in 64 bits, so the clock never runs faster than requested and the sum
    // cannot overflow. Example: input 48000000 and rate 5000000 give ratio 10, so 4800000 is used.
    uint32_t ratio = (chCfg->bitRate == 0U) ? 1U
                                             : (uint32_t)(((uint64_t)attrs->inputClkFreq + chCfg->bitRate - 1U) /
                                                          chCfg->bitRate);
    if (ratio == 0U) {
        ratio = 1U;
    }
    const bool powerOfTwo = (ratio & (ratio - 1U)) == 0U;
    if (isController(obj) &&
        ((powerOfTwo && ratio > kMaxPowerOfTwoRatio) || (!powerOfTwo && ratio > kMaxSingleClockRatio))) {
        return SystemP_FAILED;
    }
    MCSPI_ChObject *chObj = &obj->chObj[ch];
    chObj->chCfg = *chCfg;

    constexpr uint32_t kFields = MCSPI_CHCONF_PHA_POL_MASK | MCSPI_CHCONF_EPOL | MCSPI_CHCONF_TRM_MASK |
                                 MCSPI_CHCONF_DPE0 | MCSPI_CHCONF_DPE1 | MCSPI_CHCONF_IS |
                                 MCSPI_CHCONF_SPIENSLV_MASK | MCSPI_CHCONF_SBE | MCSPI_CHCONF_SBPOL |
                                 MCSPI_CHCONF_TCS_MASK | MCSPI_CHCONF_CLKD_MASK | MCSPI_CHCONF_CLKG;
    uint32_t conf = rd(obj, MCSPI_CHCONF(ch)) & ~kFields;
    conf |= chCfg->frameFormat & MCSPI_CHCONF_PHA_POL_MASK;
    conf |= (chCfg->csPolarity & 1U) << 6;
    conf |= (chCfg->trMode & 3U) << MCSPI_CHCONF_TRM_SHIFT;
    conf |= (chCfg->dpe0 & 1U) << 16;
    conf |= (chCfg->dpe1 & 1U) << 17;
    conf |= (chCfg->inputSelect & 1U) << 18;
    conf |= (chCfg->slvCsSelect & 3U) << MCSPI_CHCONF_SPIENSLV_SHIFT;
    conf |= (chCfg->startBitEnable & 1U) << 23;
    conf |= (chCfg->startBitPolarity & 1U) << 24;
    conf |= (chCfg->csIdleTime & 3U) << MCSPI_CHCONF_TCS_SHIFT;

    // Clock ratio: a power of two goes into the divider as its log2,
    // anything else counts in single clocks with the extension field.
    uint32_t ctrl = rd(obj, MCSPI_CHCTRL(ch)) & ~MCSPI_CHCTRL_EXTCLK_MASK;
    // Example: ratio 16 gives log2 4 in the divider field.
    if (powerOfTwo) {
        uint32_t log2 = 0U;
        while ((1U << log2) < ratio) {
            log2++;
        }
        conf |= (log2 << MCSPI_CHCONF_CLKD_SHIFT) & MCSPI_CHCONF_CLKD_MASK;
    } else {
        // Example: ratio 48 gives 47, so the extension gets 2 and the divider field gets 15, with
        // CLKG selecting single-clock granularity.
        conf |= MCSPI_CHCONF_CLKG;
        ctrl |= (((ratio - 1U) >> 4) << MCSPI_CHCTRL_EXTCLK_SHIFT) & MCSPI_CHCTRL_EXTCLK_MASK;
        conf |= ((ratio - 1U) & 0xFU) << MCSPI_CHCONF_CLKD_SHIFT;
    }
    wr(obj, MCSPI_CHCONF(ch), conf);
    wr(obj, MCSPI_CHCTRL(ch), ctrl);

    // FIFO trigger levels in bytes.
    const bool irqMode = attrs->operMode == MCSPI_OPER_MODE_INTERRUPT;
    // Interrupt mode triggers at 16 or 32 bytes, other modes at 32 or 64. A direction that is
    // unused gets level 1, and a full-duplex channel splits the FIFO with the half level for each
    // side.
    const uint32_t half = irqMode ? 16U : 32U;
    const uint32_t full = irqMode ? 32U : kFifoDepthBytes;
    if (chCfg->trMode == MCSPI_TR_MODE_TX_ONLY) {
        chObj->txFifoTrigLvl = full;
        chObj->rxFifoTrigLvl = 1U;
    } else if (chCfg->trMode == MCSPI_TR_MODE_RX_ONLY) {
        chObj->txFifoTrigLvl = 1U;
        chObj->rxFifoTrigLvl = full;
    } else {
        chObj->txFifoTrigLvl = half;
        chObj->rxFifoTrigLvl = half;
    }

    // Each channel's interrupt bits sit in a 4-bit group at 4 * chNum. A controller always adds
    // end-of-word, and a receiving peripheral adds the RX0 overflow bit.
    const uint32_t s = 4U * ch;
    if (isController(obj)) {
        chObj->intrMask = ((chCfg->trMode == MCSPI_TR_MODE_TX_ONLY) ? (1U << s) : (5U << s)) | MCSPI_IRQ_EOW;
    } else if (chCfg->trMode == MCSPI_TR_MODE_TX_ONLY) {
        chObj->intrMask = 3U << s;
    } else if (chCfg->trMode == MCSPI_TR_MODE_RX_ONLY) {
        chObj->intrMask = (4U << s) | MCSPI_IRQ_RX0_OVERFLOW;
    } else {
        chObj->intrMask = (7U << s) | MCSPI_IRQ_RX0_OVERFLOW;
    }
    chObj->isOpen = 1U;
    // Chip select starts as not yet forced.
    chObj->csEnable = 1U;
    return SystemP_SUCCESS;
}

// The slot is freed before the callback runs, so the callback may start the next transfer without
// it being cancelled.
static void finishIsrTransfer(MCSPI_Config *cfg, MCSPI_Transaction *transaction)
{
    MCSPI_Object *obj = cfg->object;
    obj->currTransaction = NULL;
    if (obj->openPrms.transferMode == MCSPI_TRANSFER_MODE_CALLBACK) {
        obj->openPrms.transferCallbackFxn(cfg, transaction);
    } else {
        SemaphoreP_post(&obj->transferSemObj);
    }
}

int32_t MCSPI_transfer(MCSPI_Handle handle, MCSPI_Transaction *transaction)
{
    if (handle == NULL || transaction == NULL) {
        return SystemP_FAILED;
    }
    MCSPI_Object *obj = handle->object;
    const MCSPI_Attrs *attrs = handle->attrs;
    // Where the hardware counts the words (the controller's word count, the
    // DMA parameter set) a larger count cannot be expressed.
    const bool wordCounted = attrs->operMode == MCSPI_OPER_MODE_DMA || isController(obj);
    if (obj->isOpen != 1U || transaction->count == 0U || (wordCounted && transaction->count > MCSPI_MAX_WORD_COUNT) ||
        transaction->channel >= MCSPI_MAX_NUM_CHANNELS || transaction->dataSize < 4U || transaction->dataSize > 32U ||
        obj->chObj[transaction->channel].isOpen != 1U) {
        transaction->status = MCSPI_TRANSFER_INVALID;
        return SystemP_FAILED;
    }
    // The slot is claimed with interrupts off, so a concurrent caller or an ISR never sees two
    // owners. A busy instance returns CANCELLED without touching the hardware.
    const uintptr_t key = HwiP_disable();
    if (obj->currTransaction != NULL) {
        HwiP_restore(key);
        transaction->status = MCSPI_TRANSFER_CANCELLED;
        return SystemP_FAILED;
    }
    obj->currTransaction = transaction;
    HwiP_restore(key);

    const uint32_t ch = transaction->channel;
    MCSPI_ChObject *chObj = &obj->chObj[ch];
    chObj->curTxBufPtr = (const uint8_t *)transaction->txBuf;
    chObj->curRxBufPtr = (uint8_t *)transaction->rxBuf;
    chObj->curTxWords = 0U;
    chObj->curRxWords = 0U;
    transaction->status = MCSPI_TRANSFER_STARTED;

    const uint32_t size = transaction->dataSize;
    // The word-length field holds dataSize minus one.
    wr(obj, MCSPI_CHCONF(ch),
       (rd(obj, MCSPI_CHCONF(ch)) & ~MCSPI_CHCONF_WL_MASK) | ((size - 1U) << MCSPI_CHCONF_WL_SHIFT));
    chObj->csDisable = transaction->csDisable;
    // Buffer element size: 4 to 8 bits use 1 byte, 9 to 16 use 2 bytes and 17 to 32 use 4 bytes.
    chObj->bufWidthShift = (size <= 8U) ? 0U : ((size <= 16U) ? 1U : 2U);
    // 32 is handled apart because shifting a 32-bit value by 32 is undefined; 12 bits gives 0xFFF.
    chObj->dataWidthBitMask = (size == 32U) ? 0xFFFFFFFFU : ((1U << size) - 1U);
    // Trigger levels in bytes become words, e.g. 16 bytes of 16-bit data are 8 words. Peripheral
    // FIFO setup narrows these further.
    chObj->effTxFifoDepth = chObj->txFifoTrigLvl >> chObj->bufWidthShift;
    chObj->effRxFifoDepth = chObj->rxFifoTrigLvl >> chObj->bufWidthShift;

    if (attrs->operMode != MCSPI_OPER_MODE_DMA) {
        if (isController(obj)) {
            controllerFifoSetup(obj, chObj, ch, transaction->count);
        } else {
            peripheralFifoSetup(obj, chObj, ch, transaction->count);
        }
        // Stale events from an earlier transfer are cleared before the channel starts.
        clearStatus(obj, chStatusBits(ch));
    }

    int32_t status = SystemP_SUCCESS;
    if (attrs->operMode == MCSPI_OPER_MODE_POLLED) {
        forceCsIfNeeded(handle, chObj, ch);
        enableChannel(obj, ch);
        if (isController(obj)) {
            while (MCSPI_continueTxRx(obj, chObj, transaction) != 0U) {
            }
        } else {
            // A peripheral loop stops on done (0) or on error (2).
            while (MCSPI_continuePeripheralTxRx(obj, chObj, transaction) == 1U) {
            }
        }
        MCSPI_stopChannel(obj, chObj, ch);
        transaction->status = MCSPI_TRANSFER_COMPLETED;
        const uintptr_t k = HwiP_disable();
        obj->currTransaction = NULL;
        HwiP_restore(k);
        return SystemP_SUCCESS;
    }
    if (attrs->operMode == MCSPI_OPER_MODE_INTERRUPT) {
        // Events are enabled before the channel so the ISR sees those raised as soon as the
        // channel starts.
        setBits(obj, MCSPI_IRQENABLE, chObj->intrMask);
        forceCsIfNeeded(handle, chObj, ch);
        enableChannel(obj, ch);
    } else {
        status = MCSPI_dmaTransfer(obj, chObj, attrs, transaction);
        if (status != SystemP_SUCCESS) {
            // No backend, or a channel without its DMA resources: the slot is
            // released so the instance stays usable.
            const uintptr_t k = HwiP_disable();
            obj->currTransaction = NULL;
            HwiP_restore(k);
            return SystemP_FAILED;
        }
    }
    // In callback mode the call returns at once and the result arrives through the callback.
    if (obj->openPrms.transferMode == MCSPI_TRANSFER_MODE_BLOCKING) {
        DebugP_assert(obj->transferSem != NULL);
        if (SemaphoreP_pend(&obj->transferSemObj, obj->openPrms.transferTimeout) != SystemP_SUCCESS) {
            // Interrupts stay off while the slot is checked and the channel stopped, so the ISR
            // cannot complete the same transaction at the same time.
            const uintptr_t k = HwiP_disable();
            const bool inFlight = obj->currTransaction == transaction;
            if (inFlight) {
                MCSPI_stopChannel(obj, chObj, ch);
                if (attrs->operMode == MCSPI_OPER_MODE_DMA) {
                    (void)MCSPI_dmaStop(obj, attrs, chObj, ch);
                }
                transaction->status = MCSPI_TRANSFER_TIMEOUT;
                obj->currTransaction = NULL;
            }
            HwiP_restore(k);
            if (!inFlight) {
                // It completed between the time-out and the stop: take the
                // post it left, so that the next transfer does not return early.
                (void)SemaphoreP_pend(&obj->transferSemObj, SystemP_NO_WAIT_TICKS);
            }
            if (inFlight || transaction->status != MCSPI_TRANSFER_COMPLETED) {
                status = SystemP_FAILED;
            }
        } else if (transaction->status != MCSPI_TRANSFER_COMPLETED) {
            // Ended by an error (a peripheral's underflow or overflow).
            status = SystemP_FAILED;
        }
    }
    return status;
}

// With no transaction (spurious, or after a time-out or close) all events are masked and cleared
// so the line stops firing.
void MCSPI_controllerIsr(void *args)
{
    MCSPI_Config *cfg = (MCSPI_Config *)args;
    MCSPI_Object *obj = cfg->object;
    MCSPI_Transaction *transaction = obj->currTransaction;
    if (transaction == NULL) {
        wr(obj, MCSPI_IRQENABLE, 0U);
        clearStatus(obj, MCSPI_IRQ_ALL);
        return;
    }
    MCSPI_ChObject *chObj = &obj->chObj[transaction->channel];
    if (MCSPI_continueTxRx(obj, chObj, transaction) == 0U) {
        MCSPI_stopChannel(obj, chObj, transaction->channel);
        transaction->status = MCSPI_TRANSFER_COMPLETED;
        // count is rewritten to the words actually moved in the direction that decided completion.
        transaction->count =
            (chObj->chCfg.trMode == MCSPI_TR_MODE_TX_ONLY) ? chObj->curTxWords : chObj->curRxWords;
        finishIsrTransfer(cfg, transaction);
    }
}

void MCSPI_peripheralIsr(void *args)
{
    MCSPI_Config *cfg = (MCSPI_Config *)args;
    MCSPI_Object *obj = cfg->object;
    MCSPI_Transaction *transaction = obj->currTransaction;
    if (transaction == NULL) {
        wr(obj, MCSPI_IRQENABLE, 0U);
        clearStatus(obj, MCSPI_IRQ_ALL);
        return;
    }
    MCSPI_ChObject *chObj = &obj->chObj[transaction->channel];
    const uint32_t result = MCSPI_continuePeripheralTxRx(obj, chObj, transaction);
    // A result of 0 (done) or 2 (error) ends the transfer and becomes the transaction status. A
    // result of 1 keeps it running.
    if (result != 1U) {
        MCSPI_stopChannel(obj, chObj, transaction->channel);
        transaction->status = result;
        transaction->count =
            (chObj->chCfg.trMode == MCSPI_TR_MODE_TX_ONLY) ? chObj->curTxWords : chObj->curRxWords;
        finishIsrTransfer(cfg, transaction);
    }
}

}  // extern "C"
