// QSPI driver: open/close, command frames through the configuration port and
// reads through the memory-mapped port (CPU copies, or one EDMA channel).
#include <drivers/qspi/qspi.h>

#include <string.h>

#include <drivers/soc/soc.h>
#include <kernel/dpl/CacheP.h>
#include <kernel/dpl/DebugP.h>

#include "hw_access.h"

// Driver-wide state. QSPI_init constructs the open lock and points lockObj at it only when that
// succeeds. QSPI_open asserts on lockObj and QSPI_close returns at once while it is NULL, so
// QSPI_init must run before either.
QSPI_DrvObj gQspiDrvObj = {{}, NULL};

namespace {

// SYSCONFIG idle mode, bits 3:2.
constexpr uint32_t kIdleModeMask = 0xCU;
// programInstance writes 1 into this field.
constexpr uint32_t kIdleModeShift = 2U;
// SPI_CLOCK_CNTRL.
constexpr uint32_t kClockEnable = 1U << 31;
// The divider occupies the low 16 bits of SPI_CLOCK_CNTRL and is taken from attrs->baudRateDiv,
// with its upper bits dropped.
constexpr uint32_t kDividerMask = 0xFFFFU;
// SPI_STATUS busy.
constexpr uint32_t kBusy = 1U << 0;
// SPI_SWITCH bit 0: memory-mapped port.
constexpr uint32_t kMemoryMappedPort = 1U << 0;
// Interrupts 1 (frame complete) and 2 (word complete).
constexpr uint32_t kIntrBits = 3U;
// SPI_DC bits of one chip select's byte.
constexpr uint32_t kDcClockPolarity = 1U << 0;
constexpr uint32_t kDcCsPolarity = 1U << 1;
constexpr uint32_t kDcClockPhase = 1U << 2;
constexpr uint32_t kDcDataDelayShift = 3U;
// Each chip select owns one byte of SPI_DC, and only these five bits of that byte are cleared and
// rewritten. For example, chip select 2 gives a shift of 16, so bits 20:16 are replaced and the
// other chip selects' bytes are kept.
constexpr uint32_t kDcByteMask = 0x1FU;
// SPI_CMD fields.
constexpr uint32_t kCmdFrameLengthMask = 0xFFFU;
constexpr uint32_t kCmdShift = 16U;
// Bits 18:16 carry the command: 1 reads one word and 2 writes one word.
constexpr uint32_t kCmdMask = 0x7U << kCmdShift;
constexpr uint32_t kCmdReadSingle = 1U;
constexpr uint32_t kCmdWriteSingle = 2U;
constexpr uint32_t kCmdWlenShift = 19U;
// The word length field holds the length in bits minus one; a 24-bit address word is stored as 23.
constexpr uint32_t kCmdWlenMask = 0x7FU << kCmdWlenShift;
// The chip select is masked to two bits before it goes here.
constexpr uint32_t kCmdCsShift = 28U;
// SPI_SETUPn fields.
constexpr uint32_t kSetupAddrShift = 8U;
// SPI_SETUPn carries the opcode in bits 7:0, the address byte count minus one at bit 8, whole
// dummy bytes at bit 10, the read type at bit 12 and the remaining dummy bits at bit 24.
constexpr uint32_t kSetupDummyBytesShift = 10U;
constexpr uint32_t kSetupReadTypeShift = 12U;
constexpr uint32_t kSetupDummyBitsShift = 24U;
// EDMA.
constexpr uint32_t kChannelTypeDma = 0U;
constexpr uint32_t kTriggerManual = 0U;
constexpr uint32_t kQueue0 = 0U;
constexpr uint32_t kNumRegions = 8U;
constexpr uint32_t kOptTccShift = 12U;
// The completion code occupies OPT bits 17:12, so only its low six bits survive.
constexpr uint32_t kOptTccMask = 0x3F000U;
// With AB synchronisation one trigger moves a whole frame of bCnt arrays. Since cCnt is 1, a
// single manual trigger completes the run.
constexpr uint32_t kOptAbSync = 1U << 2;
constexpr uint32_t kOptFinalInterrupt = 1U << 20;
constexpr uint32_t kOptIntermediateInterrupt = 1U << 21;

// The instance's configuration registers sit at attrs->baseAddr.
RGL_app_cfg_qspiRegs *regsOf(const QSPI_Attrs *attrs)
{
    return reinterpret_cast<RGL_app_cfg_qspiRegs *>(static_cast<uintptr_t>(attrs->baseAddr));
}

// This busy-waits on bit 0 of SPI_STATUS and has no timeout. Every register step that needs an
// idle controller goes through it.
void waitIdle(RGL_app_cfg_qspiRegs *regs)
{
    while ((RGL_REG32_RD_RAW(&regs->SPI_STATUS) & kBusy) != 0U) {
    }
}

// With bit 0 set, the bus belongs to the memory-mapped port; with it clear, to the configuration
// port. commandFrame clears it for the length of one frame.
void selectMemoryMappedPort(RGL_app_cfg_qspiRegs *regs, bool memoryMapped)
{
    RGL_REG32_FINS_RAW(&regs->SPI_SWITCH, kMemoryMappedPort, 0U, memoryMapped ? 1U : 0U);
}

// Called by QSPI_open before the instance's semaphores are made. It sets idle mode, the chip
// select's SPI_DC byte and the divider, masks and acknowledges both interrupts, and leaves the
// memory-mapped port selected.
void programInstance(const QSPI_Attrs *attrs)
{
    RGL_app_cfg_qspiRegs *regs = regsOf(attrs);
    RGL_REG32_FINS_RAW(&regs->SYSCONFIG, kIdleModeMask, kIdleModeShift, 1U);
    waitIdle(regs);
    // The chip select's byte of SPI_DC: the SPI mode's clock polarity
    // (frmFmt bit 1) at bit 0 and clock phase (frmFmt bit 0) at bit 2, the
    // chip-select polarity at bit 1 and the data delay at bits 4:3.
    const uint32_t shift = 8U * (attrs->chipSelect & 3U);
    uint32_t dc = RGL_REG32_RD_RAW(&regs->SPI_DC) & ~(kDcByteMask << shift);
    uint32_t byte = 0U;
    if ((attrs->frmFmt & 2U) != 0U) {
        byte |= kDcClockPolarity;
    }
    if ((attrs->frmFmt & 1U) != 0U) {
        byte |= kDcClockPhase;
    }
    if ((attrs->csPol & 1U) != 0U) {
        byte |= kDcCsPolarity;
    }
    byte |= (attrs->dataDelay & 3U) << kDcDataDelayShift;
    // Example: frmFmt 3, csPol 0 and dataDelay 1 on chip select 1 give byte 1|4|8 = 0x0D, which
    // lands at bits 12:8 as 0x0D00.
    dc |= byte << shift;
    RGL_REG32_WR_RAW(&regs->SPI_DC, dc);
    // Divider: stop the clock (when idle), set bits 15:0, start it again.
    waitIdle(regs);
    // The divider is changed only while the clock is stopped and the controller idle. The clock is
    // enabled again afterwards.
    RGL_REG32_WR_RAW(&regs->SPI_CLOCK_CNTRL, RGL_REG32_RD_RAW(&regs->SPI_CLOCK_CNTRL) & ~kClockEnable);
    RGL_REG32_WR_RAW(&regs->SPI_CLOCK_CNTRL,
                     (RGL_REG32_RD_RAW(&regs->SPI_CLOCK_CNTRL) & ~kDividerMask) | (attrs->baudRateDiv & kDividerMask));
    RGL_REG32_WR_RAW(&regs->SPI_CLOCK_CNTRL, RGL_REG32_RD_RAW(&regs->SPI_CLOCK_CNTRL) | kClockEnable);
    // These read-modify-writes set bits 0 and 1 in the enable-clear and status-clear registers,
    // which masks both interrupts and acknowledges any pending ones.
    RGL_REG32_WR_RAW(&regs->INTR_ENABLE_CLEAR, RGL_REG32_RD_RAW(&regs->INTR_ENABLE_CLEAR) | kIntrBits);
    RGL_REG32_WR_RAW(&regs->INTR_STATUS_ENABLED_CLEAR, RGL_REG32_RD_RAW(&regs->INTR_STATUS_ENABLED_CLEAR) | kIntrBits);
    selectMemoryMappedPort(regs, true);
}

// QSPI_open registers this handler when attrs->intrEnable is set. It takes no action on the
// hardware.
void qspiIsr(void *args)
{
    (void)args;
    DebugP_log("Interrupt triggered\r\n");
}

// The EDMA calls this on the channel's completion code with appData set to the QSPI_Object. It
// wakes the edmaRun that is pending on that object's semaphore.
void edmaDone(Edma_IntrHandle intrHandle, void *args)
{
    (void)intrHandle;
    DebugP_assert(args != NULL);
    QSPI_Object *obj = static_cast<QSPI_Object *>(args);
    SemaphoreP_post(&obj->qspiEdmaParams.gEdmaTransferDoneSem);
}

// The EDMA channel, completion code and parameter set of memory-mapped reads.
int32_t edmaChannelConfig(QSPI_Object *obj, uint32_t edmaInst)
{
    QSPI_EdmaParams *ep = &obj->qspiEdmaParams;
    // The ids are reset to QSPI_EDMA_NONE first, so that after a failure edmaChannelRelease finds
    // no channel and frees nothing.
    QSPI_EdmaParams_init(ep);
    EDMA_Handle h = EDMA_getHandle(edmaInst);
    if (h == NULL) {
        return SystemP_FAILED;
    }
    const uint32_t base = EDMA_getBaseAddr(h);
    const uint32_t region = EDMA_getRegionId(h);
    // The region id must be below 8 and the base address non-zero.
    if (base == 0U || region >= kNumRegions) {
        return SystemP_FAILED;
    }
    uint32_t ch = QSPI_EDMA_NONE;
    uint32_t tcc = QSPI_EDMA_NONE;
    uint32_t param = QSPI_EDMA_NONE;
    // All three allocations are tried. If any fails, each one that succeeded is freed before
    // returning.
    const bool chOk = EDMA_allocDmaChannel(h, &ch) == SystemP_SUCCESS;
    const bool tccOk = EDMA_allocTcc(h, &tcc) == SystemP_SUCCESS;
    const bool paramOk = EDMA_allocParam(h, &param) == SystemP_SUCCESS;
    if (!(chOk && tccOk && paramOk)) {
        if (chOk) {
            (void)EDMA_freeDmaChannel(h, &ch);
        }
        if (tccOk) {
            (void)EDMA_freeTcc(h, &tcc);
        }
        if (paramOk) {
            (void)EDMA_freeParam(h, &param);
        }
        return SystemP_FAILED;
    }
    (void)EDMAConfigureChannelRegion(base, region, kChannelTypeDma, ch, tcc, param, kQueue0);
    // This choice decides how edmaRun waits: on the semaphore signalled by edmaDone, or by polling
    // the completion status.
    ep->isIntEnabled = EDMA_isInterruptEnabled(h);
    if (ep->isIntEnabled != 0U) {
        int32_t status = SemaphoreP_constructBinary(&ep->gEdmaTransferDoneSem, 0U);
        DebugP_assert(status == SystemP_SUCCESS);
        ep->edmaIntrObj.tccNum = tcc;
        ep->edmaIntrObj.cbFxn = &edmaDone;
        ep->edmaIntrObj.appData = obj;
        status = EDMA_registerIntr(h, &ep->edmaIntrObj);
        DebugP_assert(status == SystemP_SUCCESS);
    }
    // The handle and ids are stored only once everything has been allocated; edmaCopy refuses to
    // run while the handle is NULL.
    obj->qspiEdmaHandle = h;
    ep->edmaBaseAddr = base;
    ep->edmaRegionId = region;
    ep->edmaParam = param;
    ep->edmaChId = ch;
    ep->edmaTcc = tcc;
    return SystemP_SUCCESS;
}

int32_t edmaChannelRelease(QSPI_Object *obj)
{
    QSPI_EdmaParams *ep = &obj->qspiEdmaParams;
    EDMA_Handle h = obj->qspiEdmaHandle;
    // Nothing was configured, so there is nothing to free.
    if (h == NULL || ep->edmaChId == QSPI_EDMA_NONE) {
        return SystemP_SUCCESS;
    }
    int32_t status = SystemP_SUCCESS;
    (void)EDMAFreeChannelRegion(ep->edmaBaseAddr, ep->edmaRegionId, kChannelTypeDma, ep->edmaChId, kTriggerManual,
                                ep->edmaTcc, kQueue0);
    if (ep->isIntEnabled != 0U) {
        // Status codes are added together, as QSPI_open does.
        status += EDMA_unregisterIntr(h, &ep->edmaIntrObj);
        SemaphoreP_destruct(&ep->gEdmaTransferDoneSem);
    }
    status += EDMA_freeDmaChannel(h, &ep->edmaChId);
    status += EDMA_freeTcc(h, &ep->edmaTcc);
    status += EDMA_freeParam(h, &ep->edmaParam);
    // After the reset a second release finds edmaChId at QSPI_EDMA_NONE and returns early.
    QSPI_EdmaParams_init(ep);
    obj->qspiEdmaHandle = NULL;
    return status;
}

// One EDMA run: `arrays` arrays of `arrayBytes` bytes, AB-synchronised.
void edmaRun(QSPI_Object *obj, uint32_t dst, uint32_t src, uint32_t arrayBytes, uint32_t arrays)
{
    const QSPI_EdmaParams *ep = &obj->qspiEdmaParams;
    EDMACCPaRAMEntry p;
    EDMACCPaRAMEntry_init(&p);
    p.srcAddr = src;
    p.destAddr = dst;
    // aCnt and bCnt are 16-bit, so arrayBytes and arrays are truncated to 16 bits.
    p.aCnt = static_cast<uint16_t>(arrayBytes);
    p.bCnt = static_cast<uint16_t>(arrays);
    p.cCnt = 1U;
    p.bCntReload = p.bCnt;
    // The B index equals the array size, so the arrays are contiguous and the run moves one block
    // of arrayBytes × arrays bytes.
    p.srcBIdx = static_cast<int16_t>(arrayBytes);
    p.destBIdx = static_cast<int16_t>(arrayBytes);
    p.srcCIdx = 1;
    p.destCIdx = 1;
    p.linkAddr = EDMA_LINK_NONE;
    p.opt = ((ep->edmaTcc << kOptTccShift) & kOptTccMask) | kOptAbSync | kOptFinalInterrupt | kOptIntermediateInterrupt;
    EDMASetPaRAM(ep->edmaBaseAddr, ep->edmaParam, &p);
    // A stale event of the channel would start the set twice: clear it first.
    EDMAClrEvtRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaChId);
    (void)EDMAEnableTransferRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaChId, kTriggerManual);
    if (ep->isIntEnabled != 0U) {
        (void)SemaphoreP_pend(&obj->qspiEdmaParams.gEdmaTransferDoneSem, SystemP_WAIT_FOREVER_TICKS);
    } else {
        // In polling mode this spins on the completion code's pending bit. Clearing it afterwards
        // keeps the next run's poll from finishing at once.
        while (EDMAReadIntrStatusRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaTcc) == 0U) {
        }
        EDMAClrIntrRegion(ep->edmaBaseAddr, ep->edmaRegionId, ep->edmaTcc);
    }
}

// Copies n bytes from the window at `src` into `dst` with the EDMA: whole
// chunks of QSPI_EDMA_CHUNK bytes in one run, the remainder in a second.
int32_t edmaCopy(QSPI_Object *obj, uint8_t *dst, uint32_t src, uint32_t n)
{
    if (obj->qspiEdmaHandle == NULL) {
        return SystemP_FAILED;
    }
    void *srcPtr = reinterpret_cast<void *>(static_cast<uintptr_t>(src));
    // Both ranges are written back before the transfer. dst is invalidated afterwards so the CPU
    // reads what the EDMA wrote rather than stale cache lines.
    CacheP_wb(srcPtr, n, CacheP_TYPE_ALLD);
    CacheP_wb(dst, n, CacheP_TYPE_ALLD);
    // The EDMA is given bus addresses, not the CPU's virtual ones.
    const uint32_t busSrc = static_cast<uint32_t>(SOC_virtToPhy(srcPtr));
    const uint32_t busDst = static_cast<uint32_t>(SOC_virtToPhy(dst));
    if (n <= QSPI_EDMA_CHUNK) {
        edmaRun(obj, busDst, busSrc, 1U, n);
    } else {
        // Example: for n = 2 × QSPI_EDMA_CHUNK + 5 there is one run of 2 arrays of QSPI_EDMA_CHUNK
        // bytes. A second run then moves 5 arrays of 1 byte starting at offset 2 ×
        // QSPI_EDMA_CHUNK.
        const uint32_t chunks = n / QSPI_EDMA_CHUNK;
        const uint32_t whole = chunks * QSPI_EDMA_CHUNK;
        edmaRun(obj, busDst, busSrc, QSPI_EDMA_CHUNK, chunks);
        if (whole != n) {
            edmaRun(obj, busDst + whole, busSrc + whole, 1U, n - whole);
        }
    }
    CacheP_inv(dst, n, CacheP_TYPE_ALLD);
    return SystemP_SUCCESS;
}

// Moves one phase of a command frame; returns the SPI_CMD value for the next.
uint32_t transferPhase(RGL_app_cfg_qspiRegs *regs, const QSPI_ConfigAccess *access, bool isRead)
{
    // This keeps the frame length and chip select of cmdRegVal and replaces its command and
    // word-length fields. For example, wlen 24 stores 23.
    uint32_t cmdVal = (access->cmdRegVal & ~(kCmdMask | kCmdWlenMask)) |
                      ((isRead ? kCmdReadSingle : kCmdWriteSingle) << kCmdShift) |
                      (((access->wlen - 1U) << kCmdWlenShift) & kCmdWlenMask);
    // Bytes each element takes in the buffer: 1 up to 8 bits, 2 up to 16, otherwise 4. A 3-byte
    // address therefore comes from a 4-byte uint32_t.
    const uint32_t elem = access->wlen <= 8U ? 1U : access->wlen <= 16U ? 2U : 4U;
    auto *bytes = static_cast<uint8_t *>(access->buf);
    for (int32_t i = 0; i < access->count; i++) {
        uint8_t *at = bytes + (static_cast<uint32_t>(i) * elem);
        if (isRead) {
            RGL_REG32_WR_RAW(&regs->SPI_CMD, cmdVal);
            waitIdle(regs);
            // A read issues the command first and takes the word from SPI_DATA once idle. memcpy
            // stores 2- and 4-byte elements in host byte order at any alignment.
            const uint32_t word = RGL_REG32_RD_RAW(&regs->SPI_DATA);
            if (elem == 1U) {
                *at = static_cast<uint8_t>(word);
            } else if (elem == 2U) {
                const auto w16 = static_cast<uint16_t>(word);
                memcpy(at, &w16, sizeof w16);
            } else {
                memcpy(at, &word, sizeof word);
            }
        } else {
            uint32_t word = 0U;
            if (elem == 1U) {
                word = *at;
            } else if (elem == 2U) {
                uint16_t w16;
                memcpy(&w16, at, sizeof w16);
                word = w16;
            } else {
                memcpy(&word, at, sizeof word);
            }
            // A write loads SPI_DATA before issuing the command, waiting for idle after each step.
            RGL_REG32_WR_RAW(&regs->SPI_DATA, word);
            waitIdle(regs);
            RGL_REG32_WR_RAW(&regs->SPI_CMD, cmdVal);
            waitIdle(regs);
        }
        // The next command value is read back from SPI_CMD, so later words and the next phase
        // start from what the controller now holds.
        cmdVal = RGL_REG32_RD_RAW(&regs->SPI_CMD);
    }
    return cmdVal;
}

// One command frame: opcode, optional address, optional data (read or written).
int32_t commandFrame(QSPI_Handle handle, uint32_t cmd, uint32_t addr, uint32_t numAddrBytes, void *data,
                     uint32_t dataLen, bool isRead)
{
    const QSPI_Attrs *attrs = handle->attrs;
    const uint32_t wrdLen = attrs->wrdLen;
    // Only word lengths of 8, 16, 24 or 32 bits are accepted.
    if (wrdLen == 0U || (wrdLen % 8U) != 0U || wrdLen > 32U) {
        return SystemP_FAILED;
    }
    const uint32_t wordBytes = wrdLen / 8U;
    const bool hasAddr = addr != QSPI_CMD_INVALID_ADDR;
    // An address must be 1 to 4 bytes long. dataLen must be a whole number of words, and non-zero
    // data needs a buffer.
    if ((hasAddr && (numAddrBytes == 0U || numAddrBytes > 4U)) || (dataLen % wordBytes) != 0U ||
        (dataLen != 0U && data == NULL)) {
        return SystemP_FAILED;
    }
    // The frame length field holds at most 4096 words: longer frames are refused.
    const uint32_t dataWords = dataLen / wordBytes;
    // The opcode and the address take one frame word each, whatever their width. With an address,
    // the data may therefore take at most QSPI_MAX_FRAME_WORDS minus 2 words.
    const uint32_t frameWords = 1U + (hasAddr ? 1U : 0U);
    if (dataWords > QSPI_MAX_FRAME_WORDS - frameWords) {
        return SystemP_FAILED;
    }
    RGL_app_cfg_qspiRegs *regs = regsOf(attrs);
    handle->object->frmLength = frameWords + dataWords;
    // Every refusal returns before this switch, so the configuration port is only selected for a
    // frame that runs to the end.
    selectMemoryMappedPort(regs, false);
    uint32_t cmdVal = ((handle->object->frmLength - 1U) & kCmdFrameLengthMask) |
                      ((attrs->chipSelect & 3U) << kCmdCsShift);
    uint8_t opcode = static_cast<uint8_t>(cmd);
    // The opcode always goes as one 8-bit word.
    QSPI_ConfigAccess access = {1, &opcode, 8U, cmdVal};
    cmdVal = transferPhase(regs, &access, false);
    if (hasAddr) {
        uint32_t address = addr;
        // The address goes as one word of 8 × numAddrBytes bits; with 3 bytes that is a 24-bit
        // word from the low bytes of address.
        access = {1, &address, 8U * numAddrBytes, cmdVal};
        cmdVal = transferPhase(regs, &access, false);
    }
    if (dataWords != 0U) {
        // Only the data phase can be a read. Its words have attrs->wrdLen bits each.
        access = {static_cast<int32_t>(dataWords), data, wrdLen, cmdVal};
        (void)transferPhase(regs, &access, isRead);
    }
    selectMemoryMappedPort(regs, true);
    return SystemP_SUCCESS;
}

// Shared by QSPI_close and the failure path of QSPI_open. It releases the EDMA resources when DMA
// is on, masks both interrupts, destructs both semaphores and the interrupt object when hwiMade,
// and clears isOpen.
void closeInstance(QSPI_Handle handle, bool hwiMade)
{
    QSPI_Object *obj = handle->object;
    const QSPI_Attrs *attrs = handle->attrs;
    if (attrs->dmaEnable != 0U) {
        (void)edmaChannelRelease(obj);
    }
    RGL_app_cfg_qspiRegs *regs = regsOf(attrs);
    RGL_REG32_WR_RAW(&regs->INTR_ENABLE_CLEAR, RGL_REG32_RD_RAW(&regs->INTR_ENABLE_CLEAR) | kIntrBits);
    SemaphoreP_destruct(&obj->lockObj);
    SemaphoreP_destruct(&obj->transferSemObj);
    if (hwiMade) {
        HwiP_destruct(&obj->hwiObj);
    }
    obj->isOpen = 0U;
}

}  // namespace

extern "C" {

void QSPI_init(void)
{
    // Zeroing each object leaves every instance with isOpen 0 before any open.
    for (uint32_t i = 0U; i < gQspiConfigNum; i++) {
        DebugP_assert(gQspiConfig[i].object != NULL);
        memset(gQspiConfig[i].object, 0, sizeof(QSPI_Object));
    }
    if (SemaphoreP_constructMutex(&gQspiDrvObj.openLock) == SystemP_SUCCESS) {
        gQspiDrvObj.lockObj = &gQspiDrvObj.openLock;
    }
}

void QSPI_deinit(void)
{
    if (gQspiDrvObj.lockObj != NULL) {
        SemaphoreP_destruct(&gQspiDrvObj.openLock);
        gQspiDrvObj.lockObj = NULL;
    }
}

QSPI_Handle QSPI_open(uint32_t index, const QSPI_Params *params)
{
    DebugP_assert(gQspiDrvObj.lockObj != NULL);
    (void)SemaphoreP_pend(gQspiDrvObj.lockObj, SystemP_WAIT_FOREVER_TICKS);
    QSPI_Handle handle = NULL;
    // Only an index inside gQspiConfig whose instance is not open yet gets a handle.
    if (index < gQspiConfigNum && gQspiConfig[index].object->isOpen == 0U) {
        handle = &gQspiConfig[index];
    }
    // A DMA instance needs params, which supply edmaInst.
    if (handle != NULL && handle->attrs->dmaEnable != 0U && params == NULL) {
        handle = NULL;
    }
    if (handle == NULL) {
        SemaphoreP_post(gQspiDrvObj.lockObj);
        return NULL;
    }
    QSPI_Object *obj = handle->object;
    const QSPI_Attrs *attrs = handle->attrs;
    obj->handle = handle;
    // Statuses are added together; any failure makes the open undo itself through closeInstance.
    int32_t status = SystemP_SUCCESS;
    if (attrs->dmaEnable != 0U) {
        status += edmaChannelConfig(obj, params->edmaInst);
    }
    obj->rxLines = attrs->rxLines;
    programInstance(attrs);
    status += SemaphoreP_constructMutex(&obj->lockObj);
    status += SemaphoreP_constructBinary(&obj->transferSemObj, 0U);
    bool hwiMade = false;
    if (attrs->intrEnable != 0U) {
        HwiP_Params hwiPrms;
        HwiP_Params_init(&hwiPrms);
        hwiPrms.intNum = attrs->intrNum;
        hwiPrms.callback = &qspiIsr;
        hwiPrms.args = handle;
        hwiPrms.priority = static_cast<uint8_t>(attrs->intrPriority);
        const int32_t hwiStatus = HwiP_construct(&obj->hwiObj, &hwiPrms);
        hwiMade = hwiStatus == SystemP_SUCCESS;
        status += hwiStatus;
    }
    if (status == SystemP_SUCCESS) {
        // isOpen is set under the open lock only when every step succeeded.
        obj->isOpen = 1U;
    }
    SemaphoreP_post(gQspiDrvObj.lockObj);
    // The cleanup runs after the open lock has been posted.
    if (status != SystemP_SUCCESS) {
        closeInstance(handle, hwiMade);
        handle = NULL;
    }
    return handle;
}

void QSPI_close(QSPI_Handle handle)
{
    if (handle == NULL || gQspiDrvObj.lockObj == NULL) {
        return;
    }
    (void)SemaphoreP_pend(gQspiDrvObj.lockObj, SystemP_WAIT_FOREVER_TICKS);
    if (handle->object->isOpen != 0U) {
        // The interrupt object is destructed whenever attrs->intrEnable is set.
        closeInstance(handle, handle->attrs->intrEnable != 0U);
    }
    SemaphoreP_post(gQspiDrvObj.lockObj);
}

QSPI_Handle QSPI_getHandle(uint32_t index)
{
    // Only open instances are returned; an unopened or out-of-range index gives NULL.
    if (index < gQspiConfigNum && gQspiConfig[index].object->isOpen != 0U) {
        return &gQspiConfig[index];
    }
    return NULL;
}

int32_t QSPI_readCmd(QSPI_Handle handle, QSPI_ReadCmdParams *rdParams)
{
    if (handle == NULL || rdParams == NULL) {
        return SystemP_FAILED;
    }
    return commandFrame(handle, rdParams->cmd, rdParams->cmdAddr, rdParams->numAddrBytes, rdParams->rxDataBuf,
                        rdParams->rxDataLen, true);
}

int32_t QSPI_writeCmd(QSPI_Handle handle, QSPI_WriteCmdParams *wrParams)
{
    if (handle == NULL || wrParams == NULL) {
        return SystemP_FAILED;
    }
    return commandFrame(handle, wrParams->cmd, wrParams->cmdAddr, wrParams->numAddrBytes,
                        const_cast<void *>(wrParams->txDataBuf), wrParams->txDataLen, false);
}

// The opcode comes from QSPI_setWriteCmd and the address width from QSPI_setAddressByteCount.
// addrOffset is sent as the address unless it equals QSPI_CMD_INVALID_ADDR, in which case no
// address is sent.
int32_t QSPI_writeConfigMode(QSPI_Handle handle, QSPI_Transaction *trans)
{
    if (handle == NULL || trans == NULL) {
        return SystemP_FAILED;
    }
    const QSPI_Object *obj = handle->object;
    return commandFrame(handle, obj->writeCmd, trans->addrOffset, obj->numAddrBytes, trans->buf, trans->count, false);
}

int32_t QSPI_readMemMapMode(QSPI_Handle handle, QSPI_Transaction *trans)
{
    if (handle == NULL || trans == NULL || (trans->count != 0U && trans->buf == NULL)) {
        return SystemP_FAILED;
    }
    QSPI_Object *obj = handle->object;
    const QSPI_Attrs *attrs = handle->attrs;
    obj->transaction = trans;
    // The read type is 3 for quad, 1 for dual and 0 for any other line count.
    const uint32_t readType = obj->rxLines == QSPI_RX_LINES_QUAD ? 3U : obj->rxLines == QSPI_RX_LINES_DUAL ? 1U : 0U;
    // Example: readCmd 0x6B, 3 address bytes, 8 dummy bits and quad lines give 0x6B | 0x200 |
    // 0x400 | 0x3000 = 0x366B.
    const uint32_t setup = (obj->readCmd & 0xFFU) | (((obj->numAddrBytes - 1U) & 3U) << kSetupAddrShift) |
                           (((obj->numDummyBits >> 3) & 3U) << kSetupDummyBytesShift) |
                           (readType << kSetupReadTypeShift) | ((obj->numDummyBits & 7U) << kSetupDummyBitsShift);
    RGL_app_cfg_qspiRegs *regs = regsOf(attrs);
    // SPI_SETUP0 to SPI_SETUP3 are consecutive words, so the chip select indexes its own setup
    // register.
    RGL_REG32_WR_RAW(&regs->SPI_SETUP0 + (attrs->chipSelect & 3U), setup);
    const uint32_t src = attrs->memMapBaseAddr + trans->addrOffset;
    auto *dst = static_cast<uint8_t *>(trans->buf);
    uint32_t cpuBytes = trans->count;
    if (attrs->dmaEnable != 0U) {
        // The CPU copies up to the next 4-byte boundary of the flash offset.
        cpuBytes = (4U - (trans->addrOffset & 3U)) & 3U;
        if (cpuBytes > trans->count) {
            cpuBytes = trans->count;
        }
    }
    for (uint32_t i = 0U; i < cpuBytes; i++) {
        dst[i] = HW_RD_REG8_RAW(src + i);
    }
    int32_t status = SystemP_SUCCESS;
    // Nothing left after the CPU's bytes: no EDMA run (it would never complete).
    if (cpuBytes < trans->count) {
        status = edmaCopy(obj, dst + cpuBytes, src + cpuBytes, trans->count - cpuBytes);
    }
    // trans->status is written only on failure; a success leaves it as the caller set it.
    if (status != SystemP_SUCCESS) {
        trans->status = QSPI_TRANSFER_FAILED;
    }
    return status;
}

int32_t QSPI_setReadCmd(QSPI_Handle handle, uint32_t readCmd)
{
    if (handle == NULL) {
        return SystemP_FAILED;
    }
    // Only the low 8 bits are kept; QSPI_readMemMapMode places them in bits 7:0 of SPI_SETUPn.
    handle->object->readCmd = readCmd & 0xFFU;
    return SystemP_SUCCESS;
}

int32_t QSPI_setWriteCmd(QSPI_Handle handle, uint32_t writeCmd)
{
    if (handle == NULL) {
        return SystemP_FAILED;
    }
    handle->object->writeCmd = writeCmd & 0xFFU;
    return SystemP_SUCCESS;
}

int32_t QSPI_setAddressByteCount(QSPI_Handle handle, uint32_t count)
{
    if (handle == NULL) {
        return SystemP_FAILED;
    }
    // No range check is made here. commandFrame refuses 0 or more than 4 when it sends an address,
    // and QSPI_readMemMapMode uses (count − 1) & 3.
    handle->object->numAddrBytes = count;
    return SystemP_SUCCESS;
}

int32_t QSPI_setDummyBitCount(QSPI_Handle handle, uint32_t count)
{
    if (handle == NULL) {
        return SystemP_FAILED;
    }
    // QSPI_readMemMapMode splits the count: bits 4:3 give whole dummy bytes and bits 2:0 the
    // remaining dummy bits. For example, 10 gives 1 byte and 2 bits.
    handle->object->numDummyBits = count;
    return SystemP_SUCCESS;
}

int32_t QSPI_setRxLines(QSPI_Handle handle, uint32_t rxLines)
{
    if (handle == NULL) {
        return SystemP_FAILED;
    }
    handle->object->rxLines = rxLines;
    return SystemP_SUCCESS;
}

void QSPI_readCmdParams_init(QSPI_ReadCmdParams *rdParams)
{
    if (rdParams != NULL) {
        // The defaults are opcode 0xFF, no address (with a 3-byte width if one is set later) and
        // no data.
        rdParams->cmd = 0xFFU;
        rdParams->cmdAddr = QSPI_CMD_INVALID_ADDR;
        rdParams->numAddrBytes = 3U;
        rdParams->rxDataBuf = NULL;
        rdParams->rxDataLen = 0U;
    }
}

void QSPI_writeCmdParams_init(QSPI_WriteCmdParams *wrParams)
{
    if (wrParams != NULL) {
        wrParams->cmd = 0xFFU;
        wrParams->cmdAddr = QSPI_CMD_INVALID_ADDR;
        wrParams->numAddrBytes = 3U;
        wrParams->txDataBuf = NULL;
        wrParams->txDataLen = 0U;
    }
}

void QSPI_transaction_init(QSPI_Transaction *trans)
{
    if (trans != NULL) {
        trans->count = 0U;
        trans->buf = NULL;
        trans->addrOffset = 0U;
        trans->status = 1U;
        trans->transferTimeout = SystemP_WAIT_FOREVER_TICKS;
    }
}

void QSPI_EdmaParams_init(QSPI_EdmaParams *edmaParams)
{
    if (edmaParams != NULL) {
        // QSPI_EDMA_NONE marks an unallocated id; edmaChannelRelease checks edmaChId for it.
        edmaParams->edmaTcc = QSPI_EDMA_NONE;
        edmaParams->edmaChId = QSPI_EDMA_NONE;
        edmaParams->edmaParam = QSPI_EDMA_NONE;
        edmaParams->edmaRegionId = 0U;
        edmaParams->edmaBaseAddr = 0U;
        edmaParams->isIntEnabled = 0U;
    }
}

}  // extern "C"
