// CAN FD register layer and message-RAM element formats.
//
// The low-level driver's instance of this layer (the MCAN_lld_ operations)
// is the same code under the second name, bound at the end of this file.
#include "mcan.h"

#include <cstddef>

#include "canfd_lld.h"
#include "canfd_lld_priv.h"
#include "drivers/hw_include/hw_access.h"

namespace {

// Register offsets from the window base.
constexpr uint32_t kWrapperCtrl = 0x004;
// MCAN_isMemInitDone reads only bit 1 of this wrapper status register.
constexpr uint32_t kWrapperStat = 0x008;
// Holds the data-phase timing fields in bits 20:0, which MCAN_setBitTime writes and
// MCAN_lld_getBitTime reads. It also holds bit 23, which MCAN_init writes from tdcEnable. Because
// the timing masks stop at bit 20, a later MCAN_setBitTime leaves that bit as MCAN_init set it.
constexpr uint32_t kDbtp = 0x20C;
constexpr uint32_t kTest = 0x210;
constexpr uint32_t kRwd = 0x214;
// CCCR bits used in this file: 0 is the mode bit (set/get op mode); 1 is set and cleared by the
// unlock/lock pair; 2 is asmEnable; 3 is read as the clock-stop acknowledge; 4 is the clock-stop
// request; 5 is shared by monEnable and internal loopback; 6 is darEnable; 7 is set with loopback;
// 8, 9, 12, 13 and 14 are set by MCAN_init.
constexpr uint32_t kCccr = 0x218;
constexpr uint32_t kNbtp = 0x21C;
constexpr uint32_t kTscc = 0x220;
constexpr uint32_t kTocc = 0x228;
constexpr uint32_t kEcr = 0x240;
constexpr uint32_t kPsr = 0x244;
constexpr uint32_t kTdcr = 0x248;
constexpr uint32_t kIr = 0x250;
constexpr uint32_t kIe = 0x254;
constexpr uint32_t kIls = 0x258;
constexpr uint32_t kIle = 0x25C;
constexpr uint32_t kGfc = 0x280;
constexpr uint32_t kSidfc = 0x284;
constexpr uint32_t kXidfc = 0x288;
constexpr uint32_t kXidam = 0x290;
// NDAT1 and NDAT2 are read and written back as a pair of 32-bit masks, one bit per RX buffer for
// 64 buffers.
constexpr uint32_t kNdat1 = 0x298;
constexpr uint32_t kNdat2 = 0x29C;
constexpr uint32_t kRxf0c = 0x2A0;
constexpr uint32_t kRxf0s = 0x2A4;
constexpr uint32_t kRxf0a = 0x2A8;
constexpr uint32_t kRxbc = 0x2AC;
constexpr uint32_t kRxf1c = 0x2B0;
constexpr uint32_t kRxf1s = 0x2B4;
constexpr uint32_t kRxf1a = 0x2B8;
constexpr uint32_t kRxesc = 0x2BC;
// TXBC packs the start offset (bits 15:2), the buffer count (bits 21:16), the FIFO count (bits
// 29:24) and the mode (bit 30). tx_element reads this register back for the start of every TX
// write.
constexpr uint32_t kTxbc = 0x2C0;
// tx_element takes bits 20:16 of this register as the element index for a FIFO write.
constexpr uint32_t kTxfqs = 0x2C4;
constexpr uint32_t kTxesc = 0x2C8;
constexpr uint32_t kTxbrp = 0x2CC;
// An add request is read-modify-written so other pending bits stay in the write. A cancellation
// through kTxbcr writes only its own bit.
constexpr uint32_t kTxbar = 0x2D0;
constexpr uint32_t kTxbcr = 0x2D4;
constexpr uint32_t kTxbto = 0x2D8;
constexpr uint32_t kTxbcf = 0x2DC;
constexpr uint32_t kTxbtie = 0x2E0;
constexpr uint32_t kTxbcie = 0x2E4;
constexpr uint32_t kTxefc = 0x2F0;

// ECC wrapper offsets.
constexpr uint32_t kEccVector = 0x08;
constexpr uint32_t kEccControl = 0x14;
constexpr uint32_t kEccSecSet = 0x80;
constexpr uint32_t kEccSecClear = 0xC0;
constexpr uint32_t kEccDedSet = 0x180;
constexpr uint32_t kEccDedClear = 0x1C0;
// eccLoadRegister spins until the vector register shows this bit.
constexpr uint32_t kEccLoaded = 1u << 24;

// MCAN_getOpMode returns only this bit, so its result is 0 or 1.
constexpr uint32_t kCccrInit = 1u << 0;
constexpr uint32_t kCccrCsa = 1u << 3;

constexpr uint32_t kStartMask = 0xFFFCu;  // section start fields, bits 15:2
// RX FIFO start fields keep only bits 14:2. A start of 0x8010 therefore lands at 0x0010.
constexpr uint32_t kFifoStartMask = 0x7FFCu;
// 72 bytes is 18 words, the largest gMsgObjSize entry. MCAN_calcMsgRamParamsStartAddr lays out
// every TX and RX FIFO element at this size.
constexpr uint32_t kElementBytes = 72u;
// element_at bounds every element against this byte size of the message RAM.
constexpr uint32_t kRamBytes = MCAN_MSG_RAM_WORDS * 4u;

// Both offsets are equal, so MCAN_SsAddr and MCAN_CfgAddr return the same address for the one
// known base.
const MCAN_OffsetAddr kOffsets = {MCAN_WINDOW_OFFSET, MCAN_WINDOW_OFFSET};

// The register window; 0 for a base that is not the controller's.
uint32_t window(uint32_t base) { return MCAN_CfgAddr(base); }

// These helpers add offsets to window(base), which is 0 for an unknown base. Every public function
// therefore checks valid() before calling them.
uint32_t rd(uint32_t base, uint32_t offset) { return HW_RD_REG32_RAW(window(base) + offset); }
void wr(uint32_t base, uint32_t offset, uint32_t value) { HW_WR_REG32_RAW(window(base) + offset, value); }
uint32_t rd_field(uint32_t base, uint32_t offset, uint32_t mask, uint32_t shift)
{
    return HW_RD_FIELD32_RAW(window(base) + offset, mask, shift);
}
void wr_field(uint32_t base, uint32_t offset, uint32_t mask, uint32_t shift, uint32_t value)
{
    HW_WR_FIELD32_RAW(window(base) + offset, mask, shift, value);
}
// The value is masked to its low bit, so an enable of 2 writes 0 and an enable of 3 writes 1.
void wr_bit(uint32_t base, uint32_t offset, uint32_t bit, uint32_t value)
{
    wr_field(base, offset, 1u << bit, bit, value & 1u);
}

// Works on a copy so several bits can be changed and written back in one register write. For
// example, reg 0x30 with bit 4 and value 0 gives 0x20.
uint32_t set_bit(uint32_t reg, uint32_t bit, uint32_t value) { return (reg & ~(1u << bit)) | ((value & 1u) << bit); }

bool valid(uint32_t base) { return window(base) != 0u; }

// Element offset from a start field, a size code and an index; false when
// the element would not lie wholly inside the message RAM.
bool element_at(uint32_t start, uint32_t sizeCode, uint32_t index, uint32_t *at)
{
    // The size code is masked to 0..7 to index gMsgObjSize, and the start is masked to bits 15:2.
    // Example: start 0x100, size code 7 (18 words) and index 2 give 0x100 + 72 * 2 = 0x190. This
    // is accepted only if 0x190 + 72 is within kRamBytes.
    const uint32_t words = gMsgObjSize[sizeCode & 7u];
    *at = (start & kStartMask) + words * 4u * index;
    return *at + words * 4u <= kRamBytes;
}

// The TX element a write goes to.
bool tx_element(uint32_t base, uint32_t memType, uint32_t bufNum, uint32_t *at)
{
    uint32_t index;
    // TX buffers 0..31 use their number as the index. A buffer request with bufNum 32 or more
    // falls through to false, as does any memType other than buffer or FIFO.
    if (memType == MCAN_MEM_TYPE_BUF && bufNum < 32U) {
        index = bufNum;
    } else if (memType == MCAN_MEM_TYPE_FIFO) {
        index = rd_field(base, kTxfqs, 0x1F0000u, 16);
    } else {
        return false;
    }
    // The size code is the low three bits of TXESC, and element_at applies that mask.
    return element_at(rd(base, kTxbc), rd(base, kTxesc), index, at);
}

void eccLoadRegister(uint32_t base, uint32_t regOffset)
{
    const uint32_t ecc = MCAN_getECCRegionAddr(base);
    // The low bits written alongside the offset are kept as given. The offset is limited to 8 bits
    // in bits 23:16.
    HW_WR_REG32_RAW(ecc + kEccVector, ((regOffset & 0xFFu) << 16) | 0x8001u);
    // There is no bound on this loop, so the caller blocks until the region reports the register
    // loaded.
    while ((HW_RD_REG32_RAW(ecc + kEccVector) & kEccLoaded) == 0u) {
    }
}

}  // namespace

extern "C" {

// Words per element for size codes 0..7: two header words plus 2 to 16 data words. Code 0 leaves 8
// data bytes and code 7 leaves 64, matching the room computed in MCAN_writeMsgRam.
const uint32_t gMsgObjSize[8] = {4U, 5U, 6U, 7U, 8U, 10U, 14U, 18U};
// Maps the 4-bit CAN FD DLC to data bytes. Codes 0..8 are literal, and 9..15 give 12 to 64 bytes.
const uint32_t gDataSize[16] = {0U, 1U, 2U, 3U, 4U, 5U, 6U, 7U, 8U, 12U, 16U, 20U, 24U, 32U, 48U, 64U};
const MCAN_BitTimingParams gMcanBitTimingDefaultParams = {3U, 15U, 2U, 0U, 1U, 5U, 0U, 0U};

const MCAN_OffsetAddr *MCAN_getOffsetAddr(uint32_t baseAddr)
{
    // Only MCAN_BASE_ADDR is known. Any other base gets null, which turns every operation here
    // into a no-op, a 0 result or -1.
    return baseAddr == MCAN_BASE_ADDR ? &kOffsets : nullptr;
}

uint32_t MCAN_SsAddr(uint32_t baseAddr)
{
    const MCAN_OffsetAddr *o = MCAN_getOffsetAddr(baseAddr);
    // Returns 0 for an unknown base.
    return o == nullptr ? 0u : baseAddr + static_cast<uint32_t>(o->mcanSsOffset);
}

uint32_t MCAN_CfgAddr(uint32_t baseAddr)
{
    const MCAN_OffsetAddr *o = MCAN_getOffsetAddr(baseAddr);
    return o == nullptr ? 0u : baseAddr + static_cast<uint32_t>(o->mcanCfgOffset);
}

uint32_t MCAN_getECCRegionAddr(uint32_t baseAddr)
{
    (void)baseAddr;
    // The base is ignored, so every base maps to the same ECC region.
    return MCAN_ECC_REGION_ADDR;
}

// The aggregate fills fields in declaration order. Reordering MCAN_InitParams silently changes
// these defaults. A null pointer is ignored.
void MCAN_initOperModeParams(MCAN_InitParams *p)
{
    if (p != nullptr) {
        *p = MCAN_InitParams{1U, 1U, 0U, 0U, 0U, 1U, 1U, 1U, 1U, 0U, 0U, 255U, {10U, 6U}, 1U};
    }
}

// Filled positionally like MCAN_initOperModeParams; a null pointer is ignored.
void MCAN_initGlobalFilterConfigParams(MCAN_ConfigParams *p)
{
    if (p != nullptr) {
        *p = MCAN_ConfigParams{0U, 0U, 15U, 0U, 0U, 0xFFFFU, 0U, {1U, 1U, 1U, 1U}};
    }
}

void MCAN_initSetBitTimeParams(MCAN_BitTimingParams *p)
{
    if (p != nullptr) {
        *p = gMcanBitTimingDefaultParams;
    }
}

// Value-initialisation zeroes every count and start address before the four element sizes are set.
void MCAN_initMsgRamConfigParams(MCAN_MsgRAMConfigParams *p)
{
    if (p != nullptr) {
        *p = MCAN_MsgRAMConfigParams{};
        p->rxBufElemSize = MCAN_ELEM_SIZE_64BYTES;
        p->rxFIFO0ElemSize = MCAN_ELEM_SIZE_64BYTES;
        p->rxFIFO1ElemSize = MCAN_ELEM_SIZE_64BYTES;
        p->txBufElemSize = MCAN_ELEM_SIZE_64BYTES;
    }
}

void MCAN_initTxBufElement(MCAN_TxBufElement *e)
{
    if (e != nullptr) {
        *e = MCAN_TxBufElement{};
        e->id = 0x40000U;
        // dlc 15 selects 64 data bytes through gDataSize.
        e->dlc = 15U;
        e->brs = 1U;
        e->fdf = 1U;
        e->efc = 1U;
        e->mm = 0xAAU;
    }
}

uint32_t MCAN_isMemInitDone(uint32_t baseAddr)
{
    // Returns bit 1 as 0 or 1. An unknown base also gives 0, so a caller polling this cannot tell
    // that case from memory init still running.
    return valid(baseAddr) ? rd_field(baseAddr, kWrapperStat, 2u, 1u) : 0u;
}

void MCAN_setOpMode(uint32_t baseAddr, uint32_t mode)
{
    if (valid(baseAddr)) {
        // Only the low bit of mode is written (see wr_bit).
        wr_bit(baseAddr, kCccr, 0, mode);
    }
}

uint32_t MCAN_getOpMode(uint32_t baseAddr) { return valid(baseAddr) ? rd(baseAddr, kCccr) & kCccrInit : 0u; }

// Every configuration function in this file that calls this unlock also calls the lock on each
// path that follows it, including range failures.
void MCAN_writeProtectedRegAccessUnlock(uint32_t baseAddr)
{
    if (valid(baseAddr)) {
        wr_bit(baseAddr, kCccr, 1, 1u);
    }
}

void MCAN_writeProtectedRegAccessLock(uint32_t baseAddr)
{
    if (valid(baseAddr)) {
        wr_bit(baseAddr, kCccr, 1, 0u);
    }
}

int32_t MCAN_init(uint32_t baseAddr, const MCAN_InitParams *p)
{
    if (!valid(baseAddr) || p == nullptr) {
        return -1;
    }
    // The wrapper wake-up bits are written before the unlock, and CCCR is changed in a single
    // read-modify-write.
    uint32_t ctrl = rd(baseAddr, kWrapperCtrl);
    ctrl = set_bit(ctrl, 4, p->wkupReqEnable);
    ctrl = set_bit(ctrl, 5, p->autoWkupEnable);
    wr(baseAddr, kWrapperCtrl, ctrl);
    MCAN_writeProtectedRegAccessUnlock(baseAddr);
    uint32_t cccr = rd(baseAddr, kCccr);
    cccr = set_bit(cccr, 8, p->fdMode);
    cccr = set_bit(cccr, 9, p->brsEnable);
    cccr = set_bit(cccr, 14, p->txpEnable);
    cccr = set_bit(cccr, 13, p->efbi);
    cccr = set_bit(cccr, 12, p->pxhddisable);
    cccr = set_bit(cccr, 6, p->darEnable);
    wr(baseAddr, kCccr, cccr);
    int32_t status = -1;
    // The TDC fields are 7 bits (0..127) and the preload is 8 bits (0..255). When one is out of
    // range, the CCCR bits above stay written, TDCR, RWD and DBTP are untouched, and -1 is
    // returned.
    if (p->tdcConfig.tdcf < 128U && p->tdcConfig.tdco < 128U && p->wdcPreload < 256U) {
        wr_field(baseAddr, kTdcr, 0x7Fu, 0, p->tdcConfig.tdcf);
        wr_field(baseAddr, kTdcr, 0x7F00u, 8, p->tdcConfig.tdco);
        wr_field(baseAddr, kRwd, 0xFFu, 0, p->wdcPreload);
        wr_bit(baseAddr, kDbtp, 23, p->tdcEnable);
        status = 0;
    }
    MCAN_writeProtectedRegAccessLock(baseAddr);
    return status;
}

int32_t MCAN_config(uint32_t baseAddr, const MCAN_ConfigParams *p)
{
    if (!valid(baseAddr) || p == nullptr) {
        return -1;
    }
    MCAN_writeProtectedRegAccessUnlock(baseAddr);
    // CCCR bit 5 is also the internal-loopback bit set by MCAN_lpbkModeEnable. Calling this after
    // enabling internal loopback overrides it with monEnable.
    wr_bit(baseAddr, kCccr, 5, p->monEnable);
    wr_bit(baseAddr, kCccr, 2, p->asmEnable);
    wr_bit(baseAddr, kGfc, 0, p->filterConfig.rrfe);
    wr_bit(baseAddr, kGfc, 1, p->filterConfig.rrfs);
    wr_field(baseAddr, kGfc, 0xCu, 2, p->filterConfig.anfe);
    wr_field(baseAddr, kGfc, 0x30u, 4, p->filterConfig.anfs);
    int32_t status = -1;
    // The CCCR and GFC writes above stay in place even when this check fails and -1 is returned.
    if (p->tsPrescalar <= 15U && p->timeoutPreload <= 0xFFFFU) {
        wr_field(baseAddr, kTscc, 0x3u, 0, p->tsSelect);
        // The field holds the prescaler minus one, so tsPrescalar 1 writes 0 and 15 writes 14.
        wr_field(baseAddr, kTscc, 0xF0000u, 16, p->tsPrescalar - 1U);
        wr_field(baseAddr, kTocc, 0x6u, 1, p->timeoutSelect);
        wr_field(baseAddr, kTocc, 0xFFFF0000u, 16, p->timeoutPreload);
        wr_bit(baseAddr, kTocc, 0, p->timeoutCntEnable);
        status = 0;
    }
    MCAN_writeProtectedRegAccessLock(baseAddr);
    return status;
}

int32_t MCAN_setBitTime(uint32_t baseAddr, const MCAN_BitTimingParams *p)
{
    if (!valid(baseAddr) || p == nullptr) {
        return -1;
    }
    MCAN_writeProtectedRegAccessUnlock(baseAddr);
    int32_t status = -1;
    // Ranges are in register units: nominal SJW and seg2 0..127, seg1 1..255, and prescaler
    // 0..511.
    if (p->nomSynchJumpWidth < 128U && p->nomTimeSeg2 < 128U && p->nomTimeSeg1 > 0U && p->nomTimeSeg1 < 256U &&
        p->nomRatePrescalar < 512U) {
        wr_field(baseAddr, kNbtp, 0xFE000000u, 25, p->nomSynchJumpWidth);
        wr_field(baseAddr, kNbtp, 0x7Fu, 0, p->nomTimeSeg2);
        wr_field(baseAddr, kNbtp, 0xFF00u, 8, p->nomTimeSeg1);
        wr_field(baseAddr, kNbtp, 0x1FF0000u, 16, p->nomRatePrescalar);
        // Data-phase ranges are SJW and seg2 0..15, and seg1 and prescaler 0..31. If they fail,
        // the nominal fields above are already written and -1 is returned.
        if (p->dataSynchJumpWidth <= 15U && p->dataTimeSeg2 <= 15U && p->dataTimeSeg1 < 32U &&
            p->dataRatePrescalar < 32U) {
            wr_field(baseAddr, kDbtp, 0xFu, 0, p->dataSynchJumpWidth);
            wr_field(baseAddr, kDbtp, 0xF0u, 4, p->dataTimeSeg2);
            wr_field(baseAddr, kDbtp, 0x1F00u, 8, p->dataTimeSeg1);
            wr_field(baseAddr, kDbtp, 0x1F0000u, 16, p->dataRatePrescalar);
            status = 0;
        }
    }
    MCAN_writeProtectedRegAccessLock(baseAddr);
    return status;
}

int32_t MCAN_setExtIDAndMask(uint32_t baseAddr, uint32_t idMask)
{
    // A mask wider than 29 bits returns -1 before the unlock, so CCCR is not touched.
    if (!valid(baseAddr) || idMask > 0x1FFFFFFFU) {
        return -1;
    }
    MCAN_writeProtectedRegAccessUnlock(baseAddr);
    wr_field(baseAddr, kXidam, 0x1FFFFFFFu, 0, idMask);
    MCAN_writeProtectedRegAccessLock(baseAddr);
    return 0;
}

void MCAN_lpbkModeEnable(uint32_t baseAddr, uint32_t lpbkMode, uint32_t enable)
{
    if (!valid(baseAddr)) {
        return;
    }
    MCAN_writeProtectedRegAccessUnlock(baseAddr);
    // Enabling sets CCCR bit 7 before writing TEST, and disabling clears TEST before CCCR bit 7;
    // keep this order mirrored. Any enable other than 1 takes the disable path.
    if (enable == 1U) {
        wr_bit(baseAddr, kCccr, 7, 1u);
        wr_bit(baseAddr, kTest, 4, 1u);
        if (lpbkMode == MCAN_LPBK_MODE_INTERNAL) {
            // Only internal mode touches bit 5, the same bit MCAN_config writes from monEnable.
            // Disabling internal loopback therefore also clears that setting.
            wr_bit(baseAddr, kCccr, 5, 1u);
        }
    } else {
        wr_bit(baseAddr, kTest, 4, 0u);
        wr_bit(baseAddr, kCccr, 7, 0u);
        if (lpbkMode == MCAN_LPBK_MODE_INTERNAL) {
            wr_bit(baseAddr, kCccr, 5, 0u);
        }
    }
    MCAN_writeProtectedRegAccessLock(baseAddr);
}

void MCAN_enableIntr(uint32_t baseAddr, uint32_t intrMask, uint32_t enable)
{
    if (valid(baseAddr)) {
        const uint32_t ie = rd(baseAddr, kIe);
        // enable 1 ORs the mask into IE, and any other value clears those bits. Bits outside the
        // mask keep their state.
        wr(baseAddr, kIe, enable == 1U ? (ie | intrMask) : (ie & ~intrMask));
    }
}

void MCAN_selectIntrLine(uint32_t baseAddr, uint32_t intrMask, uint32_t lineNum)
{
    if (valid(baseAddr)) {
        const uint32_t ils = rd(baseAddr, kIls);
        wr(baseAddr, kIls, lineNum != 0U ? (ils | intrMask) : (ils & ~intrMask));
    }
}

void MCAN_enableIntrLine(uint32_t baseAddr, uint32_t lineNum, uint32_t enable)
{
    // Only lines 0 and 1 exist; another number changes nothing.
    if (valid(baseAddr) && lineNum <= 1U) {
        // The line number doubles as the bit index in ILE.
        wr_bit(baseAddr, kIle, lineNum, enable);
    }
}

// An unknown base gives 0, the same value as no flags set.
uint32_t MCAN_getIntrStatus(uint32_t baseAddr) { return valid(baseAddr) ? rd(baseAddr, kIr) : 0u; }

void MCAN_clearIntrStatus(uint32_t baseAddr, uint32_t intrMask)
{
    if (valid(baseAddr)) {
        // intrMask is written straight to IR, with no read of the current flags.
        wr(baseAddr, kIr, intrMask);
    }
}

void MCAN_getNewDataStatus(uint32_t baseAddr, MCAN_RxNewDataStatus *s)
{
    if (valid(baseAddr) && s != nullptr) {
        // An unknown base or a null pointer leaves *s unchanged.
        s->statusLow = rd(baseAddr, kNdat1);
        s->statusHigh = rd(baseAddr, kNdat2);
    }
}

void MCAN_clearNewDataStatus(uint32_t baseAddr, const MCAN_RxNewDataStatus *s)
{
    if (valid(baseAddr) && s != nullptr) {
        // The two words supplied are written as given, so the struct filled by
        // MCAN_getNewDataStatus can be passed back unchanged.
        wr(baseAddr, kNdat1, s->statusLow);
        wr(baseAddr, kNdat2, s->statusHigh);
    }
}

int32_t MCAN_txBufAddReq(uint32_t baseAddr, uint32_t bufNum)
{
    if (!valid(baseAddr) || bufNum >= 32U) {
        return -1;
    }
    wr(baseAddr, kTxbar, rd(baseAddr, kTxbar) | (1u << bufNum));
    return 0;
}

int32_t MCAN_txBufTransIntrEnable(uint32_t baseAddr, uint32_t bufNum, uint32_t enable)
{
    if (!valid(baseAddr) || bufNum >= 32U) {
        return -1;
    }
    // Any enable other than 1 clears the bit.
    wr_bit(baseAddr, kTxbtie, bufNum, enable == 1U ? 1u : 0u);
    return 0;
}

uint32_t MCAN_getTxBufTransmissionStatus(uint32_t baseAddr) { return valid(baseAddr) ? rd(baseAddr, kTxbto) : 0u; }

void MCAN_getErrCounters(uint32_t baseAddr, MCAN_ErrCntStatus *e)
{
    if (valid(baseAddr) && e != nullptr) {
        const uint32_t v = rd(baseAddr, kEcr);
        // ECR fields: bits 7:0, 14:8, 15 and 23:16.
        e->transErrLogCnt = v & 0xFFu;
        e->recErrCnt = (v >> 8) & 0x7Fu;
        e->rpStatus = (v >> 15) & 1u;
        e->canErrLogCnt = (v >> 16) & 0xFFu;
    }
}

void MCAN_getProtocolStatus(uint32_t baseAddr, MCAN_ProtocolStatus *s)
{
    if (valid(baseAddr) && s != nullptr) {
        const uint32_t v = rd(baseAddr, kPsr);
        // PSR fields are unpacked bit by bit. Bit 15 and bits 31:23 are not read.
        s->lastErrCode = v & 7u;
        s->act = (v >> 3) & 3u;
        s->errPassive = (v >> 5) & 1u;
        s->warningStatus = (v >> 6) & 1u;
        s->busOffStatus = (v >> 7) & 1u;
        s->dlec = (v >> 8) & 7u;
        s->resi = (v >> 11) & 1u;
        s->rbrs = (v >> 12) & 1u;
        s->rfdf = (v >> 13) & 1u;
        s->pxe = (v >> 14) & 1u;
        s->tdcv = (v >> 16) & 0x7Fu;
    }
}

// ------------------------------------------------------------ message RAM

int32_t MCAN_calcMsgRamParamsStartAddr(MCAN_MsgRAMConfigParams *p)
{
    if (p == nullptr) {
        return -1;
    }
    // Words needed: 1 per standard filter, 2 per extended filter, 18 per TX or RX FIFO element and
    // 2 per TX event. The sum is taken in 64 bits so large counts cannot wrap. Example: lss 2, lse
    // 1, 4 TX buffers and 8 FIFO 0 elements give 2 + 2 + 18 * 12 = 220 words.
    const uint64_t words = static_cast<uint64_t>(p->lss) + 2ull * p->lse +
                           18ull * (static_cast<uint64_t>(p->txBufCnt) + p->txFIFOCnt + p->rxFIFO0Cnt + p->rxFIFO1Cnt) +
                           2ull * p->txEventFIFOCnt;
    if (words > MCAN_MSG_RAM_WORDS) {
        return -1;
    }
    // Byte offsets are laid out in the order standard filters, extended filters, TX, TX event, RX
    // FIFO 0, RX FIFO 1, RX buffers. A section with count 0 keeps its old start field. With the
    // example above: flssa 0, flesa 8, txStartAddr 16, rxFIFO0StartAddr 304, rxBufStartAddr 880.
    uint32_t at = 0;
    if (p->lss > 0U) {
        p->flssa = at;
        at += 4U * p->lss;
    }
    if (p->lse > 0U) {
        p->flesa = at;
        at += 8U * p->lse;
    }
    if (p->txBufCnt + p->txFIFOCnt > 0U) {
        p->txStartAddr = at;
        p->txBufElemSize = MCAN_ELEM_SIZE_64BYTES;
        at += kElementBytes * (p->txBufCnt + p->txFIFOCnt);
    }
    if (p->txEventFIFOCnt > 0U) {
        p->txEventFIFOStartAddr = at;
        at += 8U * p->txEventFIFOCnt;
    }
    if (p->rxFIFO0Cnt > 0U) {
        p->rxFIFO0StartAddr = at;
        p->rxFIFO0ElemSize = MCAN_ELEM_SIZE_64BYTES;
        at += kElementBytes * p->rxFIFO0Cnt;
    }
    if (p->rxFIFO1Cnt > 0U) {
        p->rxFIFO1StartAddr = at;
        p->rxFIFO1ElemSize = MCAN_ELEM_SIZE_64BYTES;
        at += kElementBytes * p->rxFIFO1Cnt;
    }
    // The RX buffer start is always set to wherever the counted sections end. It is not part of
    // the word total checked above.
    p->rxBufStartAddr = at;
    p->rxBufElemSize = MCAN_ELEM_SIZE_64BYTES;
    return 0;
}

int32_t MCAN_msgRAMConfig(uint32_t baseAddr, const MCAN_MsgRAMConfigParams *p)
{
    if (!valid(baseAddr) || p == nullptr) {
        return -1;
    }
    MCAN_writeProtectedRegAccessUnlock(baseAddr);
    // Sections with count 0 are not written and keep their earlier register values. Counts are cut
    // to their field widths, so an lss of 256 writes 0.
    if (p->lss > 0U) {
        wr(baseAddr, kSidfc, (p->flssa & kStartMask) | ((p->lss & 0xFFu) << 16));
    }
    if (p->lse > 0U) {
        wr(baseAddr, kXidfc, (p->flesa & kStartMask) | ((p->lse & 0x7Fu) << 16));
    }
    if (p->rxFIFO0Cnt > 0U) {
        wr(baseAddr, kRxf0c, (p->rxFIFO0StartAddr & kFifoStartMask) | ((p->rxFIFO0Cnt & 0x7Fu) << 16) |
                                 ((p->rxFIFO0WaterMark & 0x7Fu) << 24) | ((p->rxFIFO0OpMode & 1u) << 31));
        wr_field(baseAddr, kRxesc, 0x7u, 0, p->rxFIFO0ElemSize);
    }
    if (p->rxFIFO1Cnt > 0U) {
        wr(baseAddr, kRxf1c, (p->rxFIFO1StartAddr & kFifoStartMask) | ((p->rxFIFO1Cnt & 0x7Fu) << 16) |
                                 ((p->rxFIFO1WaterMark & 0x7Fu) << 24) | ((p->rxFIFO1OpMode & 1u) << 31));
        wr_field(baseAddr, kRxesc, 0x70u, 4, p->rxFIFO1ElemSize);
    }
    // The RX buffer start and its element size are written on every call.
    wr(baseAddr, kRxbc, p->rxBufStartAddr & kStartMask);
    wr_field(baseAddr, kRxesc, 0x700u, 8, p->rxBufElemSize);
    if (p->txEventFIFOCnt > 0U) {
        wr(baseAddr, kTxefc, (p->txEventFIFOStartAddr & kStartMask) | ((p->txEventFIFOCnt & 0x3Fu) << 16) |
                                 ((p->txEventFIFOWaterMark & 0x3Fu) << 24));
    }
    int32_t status = -1;
    const uint32_t tx = p->txBufCnt + p->txFIFOCnt;
    // The TX check comes last. When the combined count is 0 or above 32, every earlier section is
    // already written, TXBC is not, and -1 is returned.
    if (tx <= 32U && tx > 0U) {
        wr(baseAddr, kTxbc, (p->txStartAddr & kStartMask) | ((p->txBufCnt & 0x3Fu) << 16) |
                                ((p->txFIFOCnt & 0x3Fu) << 24) | ((p->txBufMode & 1u) << 30));
        wr_field(baseAddr, kTxesc, 0x7u, 0, p->txBufElemSize);
        status = 0;
    }
    MCAN_writeProtectedRegAccessLock(baseAddr);
    return status;
}

uint32_t MCAN_getWriteMsgElemAddress(uint32_t baseAddr, uint32_t memType, uint32_t bufNum)
{
    uint32_t at = 0u;
    // The result is an offset from baseAddr, and MCAN_writeMsgRam adds it to baseAddr. 0 is
    // returned for an unknown base or a rejected index.
    return valid(baseAddr) && tx_element(baseAddr, memType, bufNum, &at) ? at : 0u;
}

uint32_t MCAN_getReadMsgElemAddress(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, uint32_t fifoNum)
{
    if (!valid(baseAddr)) {
        return 0u;
    }
    const uint32_t esc = rd(baseAddr, kRxesc);
    uint32_t at = 0u;
    bool inside = false;
    // RX buffers 0..63 use the RXBC start and the size code in RXESC bits 10:8.
    if (memType == MCAN_MEM_TYPE_BUF && bufNum < 64U) {
        inside = element_at(rd(baseAddr, kRxbc), esc >> 8, bufNum, &at);
    } else if (memType == MCAN_MEM_TYPE_FIFO && fifoNum <= 1U) {
        // A FIFO uses its config start masked to bits 14:2, the element index in status bits 13:8,
        // and the size code in RXESC bits 2:0 for FIFO 0 or 6:4 for FIFO 1. Any other memType, or
        // a fifoNum above 1, gives 0.
        const uint32_t config = rd(baseAddr, fifoNum == 0U ? kRxf0c : kRxf1c);
        const uint32_t get = rd_field(baseAddr, fifoNum == 0U ? kRxf0s : kRxf1s, 0x3F00u, 8);
        inside = element_at(config & kFifoStartMask, fifoNum == 0U ? esc : esc >> 4, get, &at);
    }
    return inside ? at : 0u;
}

void MCAN_writeMsgRam(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, const MCAN_TxBufElement *e)
{
    if (!valid(baseAddr) || e == nullptr) {
        return;
    }
    uint32_t at = 0u;
    if (!tx_element(baseAddr, memType, bufNum, &at)) {
        return;
    }
    // Every field is kept within its width, so a bad value cannot reach a
    // neighbouring field or size the data beyond the element.
    const uint32_t dlc = e->dlc & 0xFu;
    // Data bytes the configured TX element holds. Size code 0 gives (4 - 2) * 4 = 8, and code 7
    // gives 64.
    const uint32_t room = (gMsgObjSize[rd(baseAddr, kTxesc) & 7u] - 2u) * 4u;
    const uint32_t w0 = (e->id & 0x1FFFFFFFu) | ((e->rtr & 1u) << 29) | ((e->xtd & 1u) << 30) | ((e->esi & 1u) << 31);
    const uint32_t w1 = (dlc << 16) | ((e->brs & 1u) << 20) | ((e->fdf & 1u) << 21) | ((e->efc & 1u) << 23) |
                        ((e->mm & 0xFFu) << 24);
    const uint32_t ram = baseAddr + at;
    HW_WR_REG32_RAW(ram, w0);
    HW_WR_REG32_RAW(ram + 4u, w1);
    // The DLC length is capped at the room available. dlc 15 (64 bytes) with size code 0 writes
    // only 8 bytes.
    const uint32_t bytes = gDataSize[dlc] < room ? gDataSize[dlc] : room;
    // The length is rounded up to whole words. dlc 5 writes data[0..7] as two words, which stays
    // within room because room is a multiple of 4.
    for (uint32_t k = 0; k < bytes; k += 4u) {
        const uint32_t w = static_cast<uint32_t>(e->data[k]) | (static_cast<uint32_t>(e->data[k + 1u]) << 8) |
                           (static_cast<uint32_t>(e->data[k + 2u]) << 16) |
                           (static_cast<uint32_t>(e->data[k + 3u]) << 24);
        HW_WR_REG32_RAW(ram + 8u + k, w);
    }
}

void MCAN_readMsgRam(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, uint32_t fifoNum, MCAN_RxBufElement *e)
{
    if (!valid(baseAddr) || e == nullptr) {
        return;
    }
    // An offset of 0 is treated as no element, and *e is left as it was.
    const uint32_t at = MCAN_getReadMsgElemAddress(baseAddr, memType, bufNum, fifoNum);
    if (at == 0u) {
        return;
    }
    const uint32_t ram = baseAddr + at;
    const uint32_t w0 = HW_RD_REG32_RAW(ram);
    const uint32_t w1 = HW_RD_REG32_RAW(ram + 4u);
    e->id = w0 & 0x1FFFFFFFu;
    e->rtr = (w0 >> 29) & 1u;
    e->xtd = (w0 >> 30) & 1u;
    e->esi = (w0 >> 31) & 1u;
    // Word 1 gives the timestamp in bits 15:0, DLC in 19:16, flags in 20 and 21, filter index in
    // 30:24, and bit 31.
    e->rxts = w1 & 0xFFFFu;
    e->dlc = (w1 >> 16) & 0xFu;
    e->brs = (w1 >> 20) & 1u;
    e->fdf = (w1 >> 21) & 1u;
    e->fidx = (w1 >> 24) & 0x7Fu;
    e->anmf = (w1 >> 31) & 1u;
    // The length comes from the DLC read, not from the configured RX element size.
    const uint32_t length = gDataSize[e->dlc];
    uint32_t k = 0;
    for (; k + 4u <= length; k += 4u) {
        const uint32_t w = HW_RD_REG32_RAW(ram + 8u + k);
        e->data[k] = static_cast<uint8_t>(w);
        e->data[k + 1u] = static_cast<uint8_t>(w >> 8);
        e->data[k + 2u] = static_cast<uint8_t>(w >> 16);
        e->data[k + 3u] = static_cast<uint8_t>(w >> 24);
    }
    if (k < length) {
        // A remainder of 1 to 3 bytes takes the three low bytes of one more word.
        const uint32_t w = HW_RD_REG32_RAW(ram + 8u + k);
        e->data[k] = static_cast<uint8_t>(w);
        e->data[k + 1u] = static_cast<uint8_t>(w >> 8);
        e->data[k + 2u] = static_cast<uint8_t>(w >> 16);
    }
}

void MCAN_addStdMsgIDFilter(uint32_t baseAddr, uint32_t filtNum, const MCAN_StdMsgIDFilterElement *e)
{
    if (!valid(baseAddr) || e == nullptr) {
        return;
    }
    const uint32_t cfg = rd(baseAddr, kSidfc);
    // The list length is SIDFC bits 23:16. A list of length 0 rejects every filtNum.
    if (filtNum >= ((cfg >> 16) & 0xFFu)) {
        return;  // beyond the configured list
    }
    // sfid2 goes in bits 10:0, sfid1 in 26:16, sfec in 29:27 and sft in 31:30. Each filter takes
    // one word at start + 4 * filtNum, written relative to baseAddr.
    const uint32_t w = (e->sfid2 & 0x7FFu) | ((e->sfid1 & 0x7FFu) << 16) | ((e->sfec & 7u) << 27) |
                       ((e->sft & 3u) << 30);
    HW_WR_REG32_RAW(baseAddr + (cfg & kStartMask) + 4u * filtNum, w);
}

void MCAN_addExtMsgIDFilter(uint32_t baseAddr, uint32_t filtNum, const MCAN_ExtMsgIDFilterElement *e)
{
    if (!valid(baseAddr) || e == nullptr) {
        return;
    }
    const uint32_t cfg = rd(baseAddr, kXidfc);
    // Extended filters are two words each. The list length is the 7-bit field at XIDFC bits 22:16.
    if (filtNum >= ((cfg >> 16) & 0x7Fu)) {
        return;  // beyond the configured list
    }
    const uint32_t at = baseAddr + (cfg & kStartMask) + 8u * filtNum;
    HW_WR_REG32_RAW(at, (e->efid1 & 0x1FFFFFFFu) | ((e->efec & 7u) << 29));
    HW_WR_REG32_RAW(at + 4u, (e->efid2 & 0x1FFFFFFFu) | ((e->eft & 3u) << 30));
}

void MCAN_getRxFIFOStatus(uint32_t baseAddr, MCAN_RxFIFOStatus *s)
{
    // The caller sets s->num first to pick the FIFO. A num above 1 leaves the struct untouched.
    if (!valid(baseAddr) || s == nullptr || s->num > 1U) {
        return;
    }
    const uint32_t v = rd(baseAddr, s->num == 0U ? kRxf0s : kRxf1s);
    s->fillLvl = v & 0x7Fu;
    s->getIdx = (v >> 8) & 0x3Fu;
    s->putIdx = (v >> 16) & 0x3Fu;
    s->fifoFull = (v >> 24) & 1u;
    s->msgLost = (v >> 25) & 1u;
}

int32_t MCAN_writeRxFIFOAck(uint32_t baseAddr, uint32_t fifoNum, uint32_t idx)
{
    if (!valid(baseAddr) || fifoNum > 1U) {
        return -1;
    }
    // idx must be below the configured FIFO size in bits 22:16, so a FIFO of size 0 rejects every
    // idx.
    const uint32_t size = rd_field(baseAddr, fifoNum == 0U ? kRxf0c : kRxf1c, 0x7F0000u, 16);
    if (idx >= size) {
        return -1;
    }
    wr_field(baseAddr, fifoNum == 0U ? kRxf0a : kRxf1a, 0x3Fu, 0, idx);
    return 0;
}

// ------------------------------------------------ low-level driver extras

int32_t MCAN_lld_txBufCancellationIntrEnable(uint32_t baseAddr, uint32_t bufNum, uint32_t enable)
{
    if (!valid(baseAddr) || bufNum >= 32U) {
        return -1;
    }
    // This mirrors MCAN_txBufTransIntrEnable on the cancellation-finished enable register.
    wr_bit(baseAddr, kTxbcie, bufNum, enable == 1U ? 1u : 0u);
    return 0;
}

// Returns the bitmask of TX requests still pending, or 0 for an unknown base.
uint32_t MCAN_lld_getTxBufReqPend(uint32_t baseAddr) { return valid(baseAddr) ? rd(baseAddr, kTxbrp) : 0u; }

uint32_t MCAN_lld_txBufCancellationStatus(uint32_t baseAddr) { return valid(baseAddr) ? rd(baseAddr, kTxbcf) : 0u; }

int32_t MCAN_lld_txBufCancellationReq(uint32_t baseAddr, uint32_t bufNum)
{
    if (!valid(baseAddr) || bufNum >= 32U) {
        return -1;
    }
    // Only the one bit is written; unlike MCAN_txBufAddReq, there is no read-modify-write.
    wr(baseAddr, kTxbcr, 1u << bufNum);
    return 0;
}

void MCAN_lld_getBitTime(uint32_t baseAddr, MCAN_BitTimingParams *p)
{
    if (!valid(baseAddr) || p == nullptr) {
        return;
    }
    const uint32_t n = rd(baseAddr, kNbtp), d = rd(baseAddr, kDbtp);
    // The same masks MCAN_setBitTime writes are read back, so every accepted timing value
    // round-trips. DBTP bit 23 is not reported.
    p->nomSynchJumpWidth = (n >> 25) & 0x7Fu;
    p->nomRatePrescalar = (n >> 16) & 0x1FFu;
    p->nomTimeSeg1 = (n >> 8) & 0xFFu;
    p->nomTimeSeg2 = n & 0x7Fu;
    p->dataRatePrescalar = (d >> 16) & 0x1Fu;
    p->dataTimeSeg1 = (d >> 8) & 0x1Fu;
    p->dataTimeSeg2 = (d >> 4) & 0xFu;
    p->dataSynchJumpWidth = d & 0xFu;
}

void MCAN_lld_addClockStopRequest(uint32_t baseAddr, uint32_t enable)
{
    if (valid(baseAddr)) {
        // This request is bit 4; MCAN_lld_getClkStopAck reads the acknowledge in bit 3.
        wr_bit(baseAddr, kCccr, 4, enable == 1U ? 1u : 0u);
    }
}

uint32_t MCAN_lld_getClkStopAck(uint32_t baseAddr) { return valid(baseAddr) ? rd_field(baseAddr, kCccr, kCccrCsa, 3) : 0u; }

void MCAN_lld_eccConfig(uint32_t baseAddr, const MCAN_ECCConfigParams *p)
{
    if (!valid(baseAddr) || p == nullptr) {
        return;
    }
    const uint32_t ecc = MCAN_getECCRegionAddr(baseAddr);
    // The control register is loaded through eccLoadRegister first, then read-modify-written. Bits
    // 0..2 come from enable, enableChk and enableRdModWr, and the other bits are kept.
    eccLoadRegister(baseAddr, kEccControl);
    uint32_t v = HW_RD_REG32_RAW(ecc + kEccControl);
    v = set_bit(v, 0, p->enable);
    v = set_bit(v, 1, p->enableChk);
    v = set_bit(v, 2, p->enableRdModWr);
    HW_WR_REG32_RAW(ecc + kEccControl, v);
}

void MCAN_lld_eccEnableIntr(uint32_t baseAddr, uint32_t errType, uint32_t enable)
{
    if (!valid(baseAddr)) {
        return;
    }
    const uint32_t ecc = MCAN_getECCRegionAddr(baseAddr);
    // errType 0 uses the SEC set or clear register and 1 uses the DED pair. Any other errType does
    // nothing, and an enable other than 1 clears.
    if (errType == 0U) {
        HW_WR_REG32_RAW(ecc + (enable == 1U ? kEccSecSet : kEccSecClear), 1u);
    } else if (errType == 1U) {
        HW_WR_REG32_RAW(ecc + (enable == 1U ? kEccDedSet : kEccDedClear), 1u);
    }
}

// Does nothing, and MCAN_lld_isInReset always reports 0, so a caller waiting on a reset returns at
// once.
void MCAN_lld_reset(uint32_t baseAddr) { (void)baseAddr; }

uint32_t MCAN_lld_isInReset(uint32_t baseAddr)
{
    (void)baseAddr;
    return 0u;
}

// The low-level driver's instance of the layer.
#define MCAN_LLD_ALIAS(name) __attribute__((alias(#name)))
// The GCC alias attribute makes each MCAN_lld_ name the same function as its target. Inside extern
// "C" the target's symbol is its plain name, so each signature must match its target and the
// target must be defined in this file.
int32_t MCAN_lld_init(uint32_t, const MCAN_InitParams *) MCAN_LLD_ALIAS(MCAN_init);
int32_t MCAN_lld_config(uint32_t, const MCAN_ConfigParams *) MCAN_LLD_ALIAS(MCAN_config);
int32_t MCAN_lld_setBitTime(uint32_t, const MCAN_BitTimingParams *) MCAN_LLD_ALIAS(MCAN_setBitTime);
void MCAN_lld_setOpMode(uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_setOpMode);
uint32_t MCAN_lld_getOpMode(uint32_t) MCAN_LLD_ALIAS(MCAN_getOpMode);
uint32_t MCAN_lld_isMemInitDone(uint32_t) MCAN_LLD_ALIAS(MCAN_isMemInitDone);
int32_t MCAN_lld_msgRAMConfig(uint32_t, const MCAN_MsgRAMConfigParams *) MCAN_LLD_ALIAS(MCAN_msgRAMConfig);
void MCAN_lld_lpbkModeEnable(uint32_t, uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_lpbkModeEnable);
void MCAN_lld_enableIntr(uint32_t, uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_enableIntr);
void MCAN_lld_selectIntrLine(uint32_t, uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_selectIntrLine);
void MCAN_lld_enableIntrLine(uint32_t, uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_enableIntrLine);
uint32_t MCAN_lld_getIntrStatus(uint32_t) MCAN_LLD_ALIAS(MCAN_getIntrStatus);
void MCAN_lld_clearIntrStatus(uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_clearIntrStatus);
void MCAN_lld_getNewDataStatus(uint32_t, MCAN_RxNewDataStatus *) MCAN_LLD_ALIAS(MCAN_getNewDataStatus);
void MCAN_lld_clearNewDataStatus(uint32_t, const MCAN_RxNewDataStatus *) MCAN_LLD_ALIAS(MCAN_clearNewDataStatus);
int32_t MCAN_lld_txBufAddReq(uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_txBufAddReq);
int32_t MCAN_lld_txBufTransIntrEnable(uint32_t, uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_txBufTransIntrEnable);
uint32_t MCAN_lld_getTxBufTransmissionStatus(uint32_t) MCAN_LLD_ALIAS(MCAN_getTxBufTransmissionStatus);
void MCAN_lld_readMsgRam(uint32_t, uint32_t, uint32_t, uint32_t, MCAN_RxBufElement *) MCAN_LLD_ALIAS(MCAN_readMsgRam);
void MCAN_lld_writeMsgRam(uint32_t, uint32_t, uint32_t, const MCAN_TxBufElement *) MCAN_LLD_ALIAS(MCAN_writeMsgRam);
uint32_t MCAN_lld_getReadMsgElemAddress(uint32_t, uint32_t, uint32_t, uint32_t)
    MCAN_LLD_ALIAS(MCAN_getReadMsgElemAddress);
uint32_t MCAN_lld_getWriteMsgElemAddress(uint32_t, uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_getWriteMsgElemAddress);
void MCAN_lld_addStdMsgIDFilter(uint32_t, uint32_t, const MCAN_StdMsgIDFilterElement *)
    MCAN_LLD_ALIAS(MCAN_addStdMsgIDFilter);
void MCAN_lld_addExtMsgIDFilter(uint32_t, uint32_t, const MCAN_ExtMsgIDFilterElement *)
    MCAN_LLD_ALIAS(MCAN_addExtMsgIDFilter);
void MCAN_lld_getRxFIFOStatus(uint32_t, MCAN_RxFIFOStatus *) MCAN_LLD_ALIAS(MCAN_getRxFIFOStatus);
int32_t MCAN_lld_writeRxFIFOAck(uint32_t, uint32_t, uint32_t) MCAN_LLD_ALIAS(MCAN_writeRxFIFOAck);

}  // extern "C"
