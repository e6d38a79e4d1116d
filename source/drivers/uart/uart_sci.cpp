// UART driver core: open and close, polled and interrupt-mode transfers, the
// interrupt handler and the register accessors.
#include <drivers/uart/uart.h>
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/TaskP.h>


#include "hw_access.h"
#include "uart_priv.h"

// The DMA back end (uart_dma.cpp) is linked only into programs that name it
// (their driver configuration does when it transfers by DMA): the core refers
// to it weakly, and an instance opened for DMA without it fails to open.
#pragma weak UART_edmaChannelConfig
#pragma weak UART_writeDma
#pragma weak UART_readDma
#pragma weak UART_dmaRelease

namespace {

// SCIFLR bits.
constexpr uint32_t kFlrTxReady = 1u << 8;
constexpr uint32_t kFlrRxReady = 1u << 9;
constexpr uint32_t kFlrTxEmpty = 1u << 11;
constexpr uint32_t kFlrParity = 1u << 24;
constexpr uint32_t kFlrOverrun = 1u << 25;
constexpr uint32_t kFlrFraming = 1u << 26;
// Parity, overrun and framing flags together; readPolled, the handler and UART_takeLineErrors test
// these, and each clears them by writing the set ones back to SCIFLR.
constexpr uint32_t kFlrLineErrors = kFlrParity | kFlrOverrun | kFlrFraming;
// SCISETINT / SCICLEARINT bits.
constexpr uint32_t kIntTx = 1u << 8;
constexpr uint32_t kIntRx = 1u << 9;
// The same bit positions, 24 to 26, as kFlrLineErrors; configInstance writes them to SCISETINT at
// open, so line errors raise interrupts whether or not a read is running.
constexpr uint32_t kIntLineErrors = 0x07000000u;
// SCIGCR0 / SCIGCR1 values.
constexpr uint32_t kGcr0OutOfReset = 1u;
constexpr uint32_t kGcr1SwnRst = 1u << 7;
constexpr uint32_t kGcr1Async8N1 = 0x03000022u;
constexpr uint32_t kGcr1TwoStopBits = 0x10u;
constexpr uint32_t kGcr1Parity = 0x4u;
constexpr uint32_t kGcr1EvenParity = 0xCu;

// UART_flushTxFifo gives up once more than this many ClockP ticks pass without the transmitter
// going empty.
constexpr uint32_t kFlushTimeoutTicks = 3000u;

UART_DrvObj gUartDrvObj;

// Both overloads take the register by reference, so call sites name the field of the register
// block; each goes through the raw 32-bit accessors.
inline uint32_t reg(volatile uint32_t &r) { return RGL_REG32_RD_RAW(&r); }
inline void reg(volatile uint32_t &r, uint32_t v) { RGL_REG32_WR_RAW(&r, v); }

// Enabling is a read-modify-write of SCISETINT, so other enables such as the line-error bits stay
// set; disabling writes only the one bit to SCICLEARINT, and the is*Enabled tests read SCISETINT
// back.
void txIntrEnable(UART_Object *o) { reg(o->pSCIRegs->SCISETINT, reg(o->pSCIRegs->SCISETINT) | kIntTx); }
void rxIntrEnable(UART_Object *o) { reg(o->pSCIRegs->SCISETINT, reg(o->pSCIRegs->SCISETINT) | kIntRx); }
void txIntrDisable(UART_Object *o) { reg(o->pSCIRegs->SCICLEARINT, kIntTx); }
void rxIntrDisable(UART_Object *o) { reg(o->pSCIRegs->SCICLEARINT, kIntRx); }
bool isTxIntrEnabled(UART_Object *o) { return (reg(o->pSCIRegs->SCISETINT) & kIntTx) != 0u; }
bool isRxIntrEnabled(UART_Object *o) { return (reg(o->pSCIRegs->SCISETINT) & kIntRx) != 0u; }
bool isTxRdy(UART_Object *o) { return (reg(o->pSCIRegs->SCIFLR) & kFlrTxReady) != 0u; }

// Sends the byte at writeBuf and advances the write cursor; callers must first see TX ready and a
// nonzero writeSizeRemaining. The upper bits of SCITD are kept as read.
void txChar(UART_Object *o)
{
    const uint32_t td = reg(o->pSCIRegs->SCITD);
    reg(o->pSCIRegs->SCITD, (td & ~0xFFu) | *o->writeBuf);
    o->writeBuf++;
    o->writeSizeRemaining--;
    o->writeCount++;
}

// Stores one received character shifted right by shiftJustification, which is 0 at the default
// dataLength of 7, then advances the read cursor.
void rxChar(UART_Object *o)
{
    *o->readBuf = static_cast<uint8_t>((reg(o->pSCIRegs->SCIRD) & 0xFFu) >> o->shiftJustification);
    o->readBuf++;
    o->readSizeRemaining--;
    o->readCount++;
}

// Line-error flags to a transaction status (overrun, then framing, then parity).
uint32_t errorStatus(uint32_t flr)
{
    // Later checks overwrite earlier ones, so with several flags set parity wins over framing and
    // framing over overrun: overrun plus parity gives ERR_FLAG24.
    uint32_t status = UART_XFER_STATUS_OK;
    if (flr & kFlrOverrun) {
        status = UART_XFER_STATUS_ERR_FLAG25;
    }
    if (flr & kFlrFraming) {
        status = UART_XFER_STATUS_ERR_FLAG26;
    }
    if (flr & kFlrParity) {
        status = UART_XFER_STATUS_ERR_FLAG24;
    }
    return status;
}

void configInstance(UART_Config *config)
{
    UART_Object *o = config->object;
    const UART_Params &p = o->prms;
    // UART_init already replaced baseAddr with the locally translated address, so it serves
    // directly as the register block pointer.
    o->pSCIRegs = reinterpret_cast<RGL_app_uartRegs *>(static_cast<uintptr_t>(config->attrs->baseAddr));
    RGL_app_uartRegs &r = *o->pSCIRegs;
    reg(r.SCIGCR0, reg(r.SCIGCR0) | kGcr0OutOfReset);
    reg(r.SCIGCR1, reg(r.SCIGCR1) & ~kGcr1SwnRst);
    reg(r.SCICLEARINT, 0xFFFFFFFFu);
    reg(r.SCICLEARINTLVL, 0xFFFFFFFFu);
    const uint32_t pio = reg(r.SCIPIO0);
    reg(r.SCIPIO0, pio | 4u);
    reg(r.SCIPIO0, pio | 6u);
    reg(r.SCIPIO0, pio | 7u);
    // Any nonzero stopBits selects two stop bits; only parityType 1 and 3 add parity bits, while 0
    // and 2 leave them clear.
    uint32_t gcr1 = kGcr1Async8N1 | ((p.stopBits != 0u) ? kGcr1TwoStopBits : 0u);
    if (p.parityType == 1u) {
        gcr1 |= kGcr1Parity;
    } else if (p.parityType == 3u) {
        gcr1 |= kGcr1EvenParity;
    }
    reg(r.SCIGCR1, gcr1);
    reg(r.SCICHAR, p.dataLength & 7u);
    // checkParams keeps dataLength at 7 or less, so the shift is 0 to 7: dataLength 4 writes 4 to
    // SCICHAR and shifts each received byte right by 3.
    o->shiftJustification = static_cast<uint8_t>(7u - p.dataLength);
    // checkParams made sure baudRate*16 is at most inputClkFreq, so the 32-bit product cannot wrap
    // and the quotient is at least 1. Example: 150,000,000 Hz at 115200 gives 150,000,000 /
    // 1,843,200 = 81, minus 1 = 80.
    reg(r.SCIBAUD, config->attrs->inputClkFreq / (p.baudRate * 16u) - 1u);
    reg(r.SCISETINT, kIntLineErrors);
}

// Releases what open constructed (each only if constructed).
void releaseInstance(UART_Config *config)
{
    // Each handle is null unless its construct succeeded, so this also serves a partly opened
    // instance; the DMA release runs only when the back end is linked and its weak symbol is
    // nonzero.
    UART_Object *o = config->object;
    if (o->lock != nullptr) {
        SemaphoreP_destruct(&o->lockObj);
        o->lock = nullptr;
    }
    if (o->readTransferSem != nullptr) {
        SemaphoreP_destruct(&o->readTransferSemObj);
        o->readTransferSem = nullptr;
    }
    if (o->writeTransferSem != nullptr) {
        SemaphoreP_destruct(&o->writeTransferSemObj);
        o->writeTransferSem = nullptr;
    }
    if (o->hwiHandle != nullptr) {
        HwiP_destruct(&o->hwiObj);
        o->hwiHandle = nullptr;
    }
    if (UART_dmaRelease != nullptr) {
        UART_dmaRelease(config);
    }
}

// The baud register holds inputClkFreq / (baudRate * 16) - 1 in 24 bits: a
// rate above a sixteenth of the clock, or too low for 24 bits, cannot be made.
constexpr uint64_t kBaudDivisorMax = 0x00FFFFFFu;

bool baudRateFits(uint32_t inputClkFreq, uint32_t baudRate)
{
    const uint64_t perBit = static_cast<uint64_t>(baudRate) * 16u;
    // baudRate 0 is rejected before the division, and perBit no larger than the clock keeps the
    // quotient at least 1, so the subtraction cannot wrap. Example: 4,000,000,000 Hz at 1 baud
    // gives 249,999,999, above 0xFFFFFF, so it fails.
    return baudRate != 0u && perBit <= inputClkFreq && (inputClkFreq / perBit) - 1u <= kBaudDivisorMax;
}

// Rejects what configInstance cannot encode and a callback mode with no callback; a transferMode
// other than the three known ones fails, which is why UART_write and UART_read can treat their
// default case as DMA.
bool checkParams(const UART_Params &p, uint32_t inputClkFreq)
{
    if (p.dataLength > 7u || p.parityType > 3u || !baudRateFits(inputClkFreq, p.baudRate)) {
        return false;
    }
    if (p.readMode == UART_TRANSFER_CALLBACK && p.readCallbackFxn == nullptr) {
        return false;
    }
    if (p.writeMode == UART_TRANSFER_CALLBACK && p.writeCallbackFxn == nullptr) {
        return false;
    }
    return p.transferMode == UART_XFER_MODE_POLLED || p.transferMode == UART_XFER_MODE_INTERRUPT ||
           p.transferMode == UART_XFER_MODE_DMA;
}

// Stops an interrupt-mode transfer without calling a callback: true if it
// was still running (its transaction count is then the bytes moved).
bool writeCancelNoCB(UART_Object *o)
{
    // The TX interrupt goes off before the state is examined, so the handler cannot send another
    // byte after the check. writeTrans is left set; callers clear it.
    txIntrDisable(o);
    uintptr_t key = HwiP_disable();
    bool cancelled = false;
    if (o->writeSizeRemaining != 0u) {
        o->writeBuf -= o->writeCount;
        o->writeTrans->count = o->writeCount;
        o->writeSizeRemaining = 0u;
        cancelled = true;
    }
    HwiP_restore(key);
    return cancelled;
}

// Read-side twin of writeCancelNoCB: readBuf is rewound to the transaction's buffer and count
// becomes the bytes received.
bool readCancelNoCB(UART_Object *o)
{
    rxIntrDisable(o);
    uintptr_t key = HwiP_disable();
    bool cancelled = false;
    if (o->readSizeRemaining != 0u) {
        o->readBuf -= o->readCount;
        o->readTrans->count = o->readCount;
        o->readSizeRemaining = 0u;
        cancelled = true;
    }
    HwiP_restore(key);
    return cancelled;
}

int32_t writePolled(UART_Object *o, UART_Transaction *trans)
{
    // Busy-waits without yielding. The tick difference is unsigned, so a wrapping tick counter
    // still measures correctly, and the loop makes at least one pass even with a timeout of 0.
    const uint32_t start = ClockP_getTicks();
    bool timedOut = false;
    while (o->writeSizeRemaining != 0u && !timedOut) {
        if (isTxRdy(o)) {
            txChar(o);
        }
        timedOut = (ClockP_getTicks() - start) >= trans->timeout;
    }
    int32_t status = SystemP_SUCCESS;
    if (o->writeSizeRemaining != 0u) {
        trans->status = UART_XFER_STATUS_TIMEOUT;
        trans->count = o->writeCount;
        status = SystemP_TIMED_OUT;
    } else {
        // On success trans->count stays at the requested size, which equals the bytes written.
        trans->status = UART_XFER_STATUS_OK;
    }
    o->writeTrans = nullptr;
    return status;
}

int32_t readPolled(UART_Object *o, UART_Transaction *trans)
{
    const uint32_t start = ClockP_getTicks();
    bool timedOut = false;
    uint32_t error = UART_XFER_STATUS_OK;
    while (o->readSizeRemaining != 0u && !timedOut) {
        // One SCIFLR read serves both the error test and the ready test, so both see the same
        // sample.
        const uint32_t flr = reg(o->pSCIRegs->SCIFLR);
        if (flr & kFlrLineErrors) {
            // A line error is counted and kept as the read's status.
            o->readErrorCnt++;
            // Each sampled error replaces the kept status, so the last error seen during the read
            // is the one reported.
            error = errorStatus(flr);
            reg(o->pSCIRegs->SCIFLR, flr & kFlrLineErrors);
        }
        if (flr & kFlrRxReady) {
            rxChar(o);
        }
        timedOut = (ClockP_getTicks() - start) >= trans->timeout;
    }
    int32_t status = SystemP_SUCCESS;
    if (o->readSizeRemaining != 0u) {
        trans->status = UART_XFER_STATUS_TIMEOUT;
        trans->count = o->readCount;
        status = SystemP_TIMED_OUT;
    } else if (error != UART_XFER_STATUS_OK) {
        trans->status = error;
        status = SystemP_FAILED;
    } else {
        trans->status = UART_XFER_STATUS_OK;
    }
    o->readSizeRemaining = 0u;
    o->readTrans = nullptr;
    return status;
}

int32_t writeInterrupt(UART_Handle handle, UART_Object *o, UART_Transaction *trans)
{
    // Yields until the transmitter can take the first byte; that byte is sent here directly and
    // the handler sends the rest.
    while (!isTxRdy(o)) {
        TaskP_yield();
    }
    uintptr_t key = HwiP_disable();
    txChar(o);
    HwiP_restore(key);
    // A one-byte write is already done: it completes in the caller's context, callback included,
    // and the TX interrupt is never enabled.
    if (o->writeSizeRemaining == 0u) {
        trans->status = UART_XFER_STATUS_OK;
        o->writeTrans = nullptr;
        if (o->prms.writeMode == UART_TRANSFER_CALLBACK) {
            o->prms.writeCallbackFxn(handle, trans);
        }
        return SystemP_SUCCESS;
    }
    if (o->prms.writeMode == UART_TRANSFER_CALLBACK) {
        // Zeroed before the interrupt can complete it: the handler then
        // sets the bytes written, and nothing here overwrites them.
        trans->count = 0u;
        txIntrEnable(o);
        return SystemP_SUCCESS;
    }
    txIntrEnable(o);
    // The handler sets status and count, then posts this semaphore when it sends the last byte.
    if (SemaphoreP_pend(&o->writeTransferSemObj, trans->timeout) == SystemP_SUCCESS) {
        return (trans->status == UART_XFER_STATUS_OK) ? SystemP_SUCCESS : SystemP_FAILED;
    }
    if (!writeCancelNoCB(o)) {
        // It completed between the timeout and the cancel: take the post it
        // left, so that the next write does not return early.
        (void)SemaphoreP_pend(&o->writeTransferSemObj, SystemP_NO_WAIT_TICKS);
        return (trans->status == UART_XFER_STATUS_OK) ? SystemP_SUCCESS : SystemP_FAILED;
    }
    // writeCancelNoCB rewound the buffer and set count to the bytes already sent; writeTrans is
    // freed so the next write can claim the slot.
    trans->status = UART_XFER_STATUS_TIMEOUT;
    o->writeTrans = nullptr;
    return SystemP_FAILED;
}

int32_t readInterrupt(UART_Object *o, UART_Transaction *trans)
{
    // Unlike writes, no byte moves here: the handler receives every byte, starting from readCount
    // 0.
    if (o->prms.readMode == UART_TRANSFER_CALLBACK) {
        trans->count = 0u;  // before the interrupt can complete it, as for writes
        rxIntrEnable(o);
        return SystemP_SUCCESS;
    }
    rxIntrEnable(o);
    // The handler may have replaced the OK status with a line-error status during the read, which
    // turns into SystemP_FAILED here.
    if (SemaphoreP_pend(&o->readTransferSemObj, trans->timeout) == SystemP_SUCCESS) {
        return (trans->status == UART_XFER_STATUS_OK) ? SystemP_SUCCESS : SystemP_FAILED;
    }
    if (!readCancelNoCB(o)) {
        (void)SemaphoreP_pend(&o->readTransferSemObj, SystemP_NO_WAIT_TICKS);
        return (trans->status == UART_XFER_STATUS_OK) ? SystemP_SUCCESS : SystemP_FAILED;
    }
    trans->status = UART_XFER_STATUS_TIMEOUT;
    o->readTrans = nullptr;
    return SystemP_FAILED;
}

// Common checks of read and write; on success the direction's slot is claimed.
int32_t claim(UART_Handle handle, UART_Transaction *trans, bool write, UART_Object **out)
{
    // Checks run in order: a null handle or transaction fails without writing status, a zero count
    // sets ZERO_COUNT, and a null buffer fails without a status.
    if (handle == nullptr || trans == nullptr) {
        return SystemP_FAILED;
    }
    UART_Object *o = handle->object;
    DebugP_assert(o != nullptr);
    if (write) {
        DebugP_assert(handle->attrs != nullptr);
    }
    if (o->isOpen == 0u) {
        return SystemP_FAILED;
    }
    if (trans->count == 0u) {
        trans->status = UART_XFER_STATUS_ZERO_COUNT;
        return SystemP_FAILED;
    }
    if (trans->buf == nullptr) {
        return SystemP_FAILED;
    }
    if (o->prms.transferMode == UART_XFER_MODE_DMA && trans->count > UART_DMA_MAX_COUNT) {
        // One DMA transfer moves at most 65535 bytes (a 16-bit array count).
        return SystemP_FAILED;
    }
    int32_t status = SystemP_SUCCESS;
    // The busy test and the claim run with interrupts disabled, so two callers cannot both find
    // the same direction's slot free.
    uintptr_t key = HwiP_disable();
    if (write) {
        if (o->writeTrans != nullptr) {
            trans->status = UART_XFER_STATUS_BUSY;
            status = SystemP_FAILED;
        } else {
            o->writeTrans = trans;
            o->writeBuf = static_cast<uint8_t *>(trans->buf);
            o->writeCount = 0u;
            o->writeSizeRemaining = trans->count;
        }
    } else {
        if (o->readTrans != nullptr) {
            trans->status = UART_XFER_STATUS_BUSY;
            status = SystemP_FAILED;
        } else {
            o->readTrans = trans;
            o->readBuf = static_cast<uint8_t *>(trans->buf);
            o->readCount = 0u;
            o->readSizeRemaining = trans->count;
            // Only reads keep timeout and error counters, so only they are reset here.
            o->rxTimeoutCnt = 0u;
            o->readErrorCnt = 0u;
        }
    }
    HwiP_restore(key);
    if (status == SystemP_SUCCESS) {
        // Set before the transfer starts; a polled read or the handler may later replace it with
        // an error status.
        trans->status = UART_XFER_STATUS_OK;
        *out = o;
    }
    return status;
}

}  // namespace

extern "C" {

void UART_init(void)
{
    // Zeroing every object makes each semaphore and hwi handle null and isOpen 0, so
    // releaseInstance skips whatever was never constructed.
    for (uint32_t i = 0; i < gUartConfigNum; i++) {
        UART_Config *config = &gUartConfig[i];
        DebugP_assert(nullptr != config->object);
        *config->object = UART_Object{};
        // baseAddr is overwritten with the address translated for this core; configInstance then
        // uses it directly as the register pointer.
        config->attrs->baseAddr = static_cast<uint32_t>(
            reinterpret_cast<uintptr_t>(AddrTranslateP_getLocalAddr(config->attrs->baseAddr)));
    }
    // If the mutex cannot be made, lock stays null and the asserts in UART_open and UART_close
    // report it.
    if (SemaphoreP_constructMutex(&gUartDrvObj.lockObj) == SystemP_SUCCESS) {
        gUartDrvObj.lock = &gUartDrvObj.lockObj;
    }
}

void UART_deinit(void)
{
    if (gUartDrvObj.lock != nullptr) {
        SemaphoreP_destruct(&gUartDrvObj.lockObj);
        gUartDrvObj.lock = nullptr;
    }
}

void UART_Params_init(UART_Params *prms)
{
    if (prms == nullptr) {
        return;
    }
    *prms = UART_Params{};
    prms->baudRate = 115200u;
    // dataLength 7 gives shiftJustification 0; baudRate 115200 must still pass baudRateFits
    // against the instance's clock.
    prms->dataLength = 7u;
    prms->stopBits = 0u;
    prms->parityType = 0u;
    prms->readMode = UART_TRANSFER_BLOCKING;
    prms->writeMode = UART_TRANSFER_BLOCKING;
    prms->transferMode = UART_XFER_MODE_INTERRUPT;
    prms->intrNum = 24u;
    prms->intrPriority = 7u;
}

UART_Handle UART_open(uint32_t index, const UART_Params *prms)
{
    if (index >= gUartConfigNum) {
        return nullptr;
    }
    DebugP_assert(nullptr != gUartDrvObj.lock);
    (void)SemaphoreP_pend(&gUartDrvObj.lockObj, SystemP_WAIT_FOREVER_TICKS);

    UART_Config *config = &gUartConfig[index];
    DebugP_assert(nullptr != config->object);
    DebugP_assert(nullptr != config->attrs);
    UART_Object *o = config->object;
    UART_Handle handle = nullptr;
    // An instance that is already open gives nullptr, and its stored parameters stay untouched.
    if (o->isOpen == 0u) {
        handle = config;
        o->handle = handle;
        if (prms != nullptr) {
            // Parameters are copied, so the caller's struct need not outlive the call.
            o->prms = *prms;
        } else {
            UART_Params_init(&o->prms);
        }
        // Registers are written only after the parameters pass; configInstance runs before any
        // kernel object is made, so a later failure leaves the registers configured but the
        // instance closed.
        bool ok = checkParams(o->prms, config->attrs->inputClkFreq);
        if (ok) {
            configInstance(config);
            ok = SemaphoreP_constructMutex(&o->lockObj) == SystemP_SUCCESS;
            if (ok) {
                o->lock = &o->lockObj;
                ok = SemaphoreP_constructBinary(&o->readTransferSemObj, 0u) == SystemP_SUCCESS;
            }
            if (ok) {
                o->readTransferSem = &o->readTransferSemObj;
                ok = SemaphoreP_constructBinary(&o->writeTransferSemObj, 0u) == SystemP_SUCCESS;
            }
            if (ok) {
                o->writeTransferSem = &o->writeTransferSemObj;
            }
            // Only interrupt mode installs a handler; polled mode never uses one, and DMA mode
            // sets up its channels instead.
            if (ok && o->prms.transferMode == UART_XFER_MODE_INTERRUPT) {
                HwiP_Params hwiPrms;
                HwiP_Params_init(&hwiPrms);
                hwiPrms.intNum = o->prms.intrNum;
                hwiPrms.priority = o->prms.intrPriority;
                hwiPrms.callback = UART_controllerIsr;
                // The handler receives the handle, which is the config entry, as its argument.
                hwiPrms.args = handle;
                ok = HwiP_construct(&o->hwiObj, &hwiPrms) == SystemP_SUCCESS;
                if (ok) {
                    o->hwiHandle = &o->hwiObj;
                }
            }
            if (ok && o->prms.transferMode == UART_XFER_MODE_DMA) {
                // A null weak symbol means the DMA back end was not linked.
                if (UART_edmaChannelConfig == nullptr) {
                    DebugP_logError("UART: DMA transfer mode, but the DMA back end (UART_edmaChannelConfig) is not linked\r\n");
                    ok = false;
                } else {
                    ok = UART_edmaChannelConfig(handle, o->prms.edmaInst) == SystemP_SUCCESS;
                }
            }
            if (ok) {
                DebugP_assert(nullptr != o->pSCIRegs);
                // configInstance cleared kGcr1SwnRst before writing the other settings; setting it
                // again is the last step and happens only when every resource was built.
                reg(o->pSCIRegs->SCIGCR1, reg(o->pSCIRegs->SCIGCR1) | kGcr1SwnRst);
            }
        }
        if (ok) {
            o->isOpen = 1u;
        } else {
            // releaseInstance undoes only what was built; isOpen stays 0, so the same index can be
            // opened again.
            releaseInstance(config);
            handle = nullptr;
        }
    }
    SemaphoreP_post(&gUartDrvObj.lockObj);
    return handle;
}

void UART_close(UART_Handle handle)
{
    if (handle == nullptr || handle->object == nullptr || handle->object->isOpen == 0u) {
        return;
    }
    UART_Object *o = handle->object;
    DebugP_assert(nullptr != handle->attrs);
    DebugP_assert(nullptr != gUartDrvObj.lock);
    (void)SemaphoreP_pend(&gUartDrvObj.lockObj, SystemP_WAIT_FOREVER_TICKS);
    DebugP_assert(nullptr != o->pSCIRegs);
    // Waits for the transmitter to empty before the interrupt enables are cleared, so bytes
    // already handed to it go out.
    UART_flushTxFifo(handle);
    // All interrupt enables, line errors included, are cleared before the transfer state is taken
    // apart.
    reg(o->pSCIRegs->SCICLEARINT, 0xFFFFFFFFu);
    if (o->prms.transferMode == UART_XFER_MODE_INTERRUPT) {
        // A transfer still running ends here, without its callback, with the
        // bytes it moved as its count: nothing lands in its buffer after the
        // close, and the instance opened again starts with both directions
        // free.  (DMA transfers are stopped as their channels are released.)
        uintptr_t key = HwiP_disable();
        if (o->readTrans != nullptr) {
            (void)readCancelNoCB(o);
            // The slot is freed here because the cancel functions leave it set.
            o->readTrans = nullptr;
        }
        if (o->writeTrans != nullptr) {
            (void)writeCancelNoCB(o);
            o->writeTrans = nullptr;
        }
        HwiP_restore(key);
    }
    releaseInstance(handle);
    // isOpen is cleared last, while the driver mutex is still held.
    o->isOpen = 0u;
    SemaphoreP_post(&gUartDrvObj.lockObj);
}

uint32_t UART_takeLineErrors(UART_Object *object)
{
    // One error is counted per call that finds any flag set, not one per flag.
    const uint32_t flr = reg(object->pSCIRegs->SCIFLR);
    if ((flr & kFlrLineErrors) == 0u) {
        return UART_XFER_STATUS_OK;
    }
    object->readErrorCnt++;
    reg(object->pSCIRegs->SCIFLR, flr & kFlrLineErrors);
    return errorStatus(flr);
}

UART_Handle UART_getHandle(uint32_t index)
{
    // Only an open instance is returned; a closed or out-of-range index gives nullptr.
    if (index < gUartConfigNum && gUartConfig[index].object != nullptr && gUartConfig[index].object->isOpen != 0u) {
        return &gUartConfig[index];
    }
    return nullptr;
}

void UART_flushTxFifo(UART_Handle handle)
{
    if (handle == nullptr || handle->object == nullptr || handle->object->pSCIRegs == nullptr) {
        return;
    }
    UART_Object *o = handle->object;
    const uint32_t start = ClockP_getTicks();
    uint32_t timeoutElapsed = FALSE;
    // Polls the TX-empty flag and yields between polls; the unsigned tick difference still
    // measures correctly across a counter wrap.
    while ((reg(o->pSCIRegs->SCIFLR) & kFlrTxEmpty) == 0u && timeoutElapsed == FALSE) {
        TaskP_yield();
        if ((ClockP_getTicks() - start) > kFlushTimeoutTicks) {
            timeoutElapsed = TRUE;
        }
    }
    // After a timeout the function returns anyway; the assert reports it.
    DebugP_assert(FALSE == timeoutElapsed);
}

int32_t UART_write(UART_Handle handle, UART_Transaction *trans)
{
    UART_Object *o = nullptr;
    int32_t status = claim(handle, trans, true, &o);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    switch (o->prms.transferMode) {
    case UART_XFER_MODE_POLLED:
        return writePolled(o, trans);
    case UART_XFER_MODE_INTERRUPT:
        return writeInterrupt(handle, o, trans);
    default:
        // checkParams accepts only three modes, so the default case is DMA mode.
        return UART_writeDma(handle, o, trans);
    }
}

int32_t UART_read(UART_Handle handle, UART_Transaction *trans)
{
    UART_Object *o = nullptr;
    int32_t status = claim(handle, trans, false, &o);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    switch (o->prms.transferMode) {
    case UART_XFER_MODE_POLLED:
        return readPolled(o, trans);
    case UART_XFER_MODE_INTERRUPT:
        return readInterrupt(o, trans);
    default:
        return UART_readDma(handle, o, trans);
    }
}

void UART_controllerIsr(void *args)
{
    UART_Handle handle = static_cast<UART_Handle>(args);
    UART_Object *o = handle->object;
    DebugP_assert(nullptr != o);
    DebugP_assert(nullptr != o->pSCIRegs);
    // A single SCIFLR sample drives all three steps below.
    const uint32_t flr = reg(o->pSCIRegs->SCIFLR);

    // Line errors first, so that an error on the last byte belongs to its read.
    if (flr & kFlrLineErrors) {
        // Errors with no read in progress are cleared but neither counted nor reported.
        if (o->readTrans != nullptr) {
            o->readErrorCnt++;
            o->readTrans->status = errorStatus(flr);
        }
        reg(o->pSCIRegs->SCIFLR, flr & kFlrLineErrors);
    }

    // Each interrupt moves at most one received byte; a byte that arrives with no read pending is
    // left in the receiver.
    if (isRxIntrEnabled(o) && (flr & kFlrRxReady) && o->readSizeRemaining != 0u) {
        rxChar(o);
        if (o->readSizeRemaining == 0u) {
            rxIntrDisable(o);
            UART_Transaction *trans = o->readTrans;
            // readBuf is rewound to the transaction's buffer, and count is the bytes received,
            // which here equals the requested count.
            o->readBuf -= o->readCount;
            trans->count = o->readCount;
            // A line error seen during the read stays its status.
            o->readTrans = nullptr;
            if (o->prms.readMode == UART_TRANSFER_CALLBACK) {
                o->prms.readCallbackFxn(handle, trans);
            } else {
                SemaphoreP_post(&o->readTransferSemObj);
            }
        }
    }

    if (isTxIntrEnabled(o) && (flr & kFlrTxReady)) {
        // A TX-ready interrupt with nothing left to send only switches the TX interrupt off.
        if (o->writeSizeRemaining == 0u) {
            txIntrDisable(o);
        } else {
            txChar(o);
            if (o->writeSizeRemaining == 0u) {
                txIntrDisable(o);
                UART_Transaction *trans = o->writeTrans;
                o->writeBuf -= o->writeCount;
                trans->count = o->writeCount;
                trans->status = UART_XFER_STATUS_OK;
                // Freed before the callback, as for reads, so the callback can start the next
                // write.
                o->writeTrans = nullptr;
                if (o->prms.writeMode == UART_TRANSFER_CALLBACK) {
                    o->prms.writeCallbackFxn(handle, trans);
                } else {
                    SemaphoreP_post(&o->writeTransferSemObj);
                }
            }
        }
    }
}

}  // extern "C"
