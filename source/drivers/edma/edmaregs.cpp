// EDMA register layer: stateless operations on the controller's registers.
#include <drivers/edma/edma.h>

#include <cstring>

#include "hw_access.h"

namespace {

// Map registers hold a parameter-set number shifted left by 5, i.e. multiplied by 32, the same
// stride as EDMA_ParamSet; set 3 is written as 0x60.
constexpr uint32_t kParamMapShift = 5U;
// The QDMA map field is 9 bits wide, so the id is cut to 0x1FF before shifting; id 130 becomes 130
// << 5 = 0x1040, inside bits 13:5.
constexpr uint32_t kQdmaParamMapMask = 0x3FE0U;  // bits 13:5
constexpr uint32_t kQdmaParamIdMask = 0x1FFU;
// Each channel has a 4-bit slot in a queue map register, of which only the low 3 bits take the
// queue number; queue 9 is stored as 1.
constexpr uint32_t kQueueFieldMask = 0x7U;
constexpr uint32_t kQueueFieldWidth = 4U;
// Completion codes are 6 bits, matching EDMA_OPT_TCC_MASK >> 12; code 65 is stored as 1.
constexpr uint32_t kTccMask = 0x3FU;
constexpr uint32_t kParamWords = 8U;
// opt, srcAddr, aCnt/bCnt, destAddr and the two BIdx fields fill bytes 0 to 19, so linkAddr starts
// at byte 20.
constexpr uint32_t kLinkOffset = 20U;  // linkAddr: low half of word 5
// Option bits that chaining keeps: 31:24, 19:18 and 11:0.
constexpr uint32_t kChainKeepMask = 0xFF0C0FFFU;

// 1 << n, or 0 when n is 32 or more (the core's register shift gives 0 there).
constexpr uint32_t bitOf(uint32_t n) { return (n < 32U) ? (1U << n) : 0U; }

// Address of a shadow-region register: for region 1 and EDMA_EventSet, base + 0x1000 + 0x200 +
// 0x10 = base + 0x1210.
uint32_t region(uint32_t baseAddr, uint32_t regionId, uint32_t reg)
{
    return baseAddr + EDMA_Region(regionId) + reg;
}

// Parameter set n starts 32·n bytes into the area at 0x4000; set 2 is at base + 0x4040.
uint32_t paramAddr(uint32_t baseAddr, uint32_t paramId) { return baseAddr + EDMA_ParamSet(paramId); }

// Writes the bit of channel or code n to the low register, or bit n - 32 to
// the High register that follows it.
void writeBit(uint32_t baseAddr, uint32_t regionId, uint32_t lowReg, uint32_t n)
{
    // Writes only the one bit, without reading the register first. The High register is found as
    // lowReg + 4, which holds for every low/High pair in the header; channel 40 writes bit 8
    // there, and 64 or more writes 0.
    if (n < 32U) {
        HW_WR_REG32_RAW(region(baseAddr, regionId, lowReg), 1U << n);
    } else {
        HW_WR_REG32_RAW(region(baseAddr, regionId, lowReg + 4U), bitOf(n - 32U));
    }
}

// Read-modify-write of the set's option word that replaces only bits 17:12; code 5 becomes 0x5000
// and every other option bit stays as it was.
void setOptTcc(uint32_t baseAddr, uint32_t paramId, uint32_t tccNum)
{
    const uint32_t addr = paramAddr(baseAddr, paramId);
    const uint32_t opt = HW_RD_REG32_RAW(addr);
    HW_WR_REG32_RAW(addr, (opt & ~EDMA_OPT_TCC_MASK) | ((tccNum & kTccMask) << EDMA_OPT_TCC_SHIFT));
}

// Applies fn to every resource whose bit is set in the words of a map.
template <typename Fn>
void forEachBit(const uint32_t *words, uint32_t count, Fn fn)
{
    // Calls fn in ascending resource order; bit j of word i is resource 32·i + j, so bit 3 of word
    // 1 gives 35.
    for (uint32_t i = 0U; i < count; i++) {
        for (uint32_t j = 0U; j < 32U; j++) {
            if (((words[i] >> j) & 1U) != 0U) {
                fn((32U * i) + j);
            }
        }
    }
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Channel set-up

void EDMAEnableChInShadowRegRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chType, uint32_t chNum)
{
    // ORs the channel into the region's admission word, leaving other channels admitted. DMA
    // channel 40 sets bit 8 of the High word. QDMA channels of 32 or more change nothing, because
    // bitOf gives 0. Any other chType writes nothing.
    if (chType == EDMA_CHANNEL_TYPE_DMA) {
        const uint32_t reg = (chNum < 32U) ? EDMA_RegionChannelEnable(regionId) : EDMA_RegionChannelEnableHigh(regionId);
        const uint32_t bit = (chNum < 32U) ? bitOf(chNum) : bitOf(chNum - 32U);
        HW_WR_REG32_RAW(baseAddr + reg, HW_RD_REG32_RAW(baseAddr + reg) | bit);
    } else if (chType == EDMA_CHANNEL_TYPE_QDMA) {
        const uint32_t addr = baseAddr + EDMA_RegionQdmaEnable(regionId);
        HW_WR_REG32_RAW(addr, HW_RD_REG32_RAW(addr) | bitOf(chNum));
    } else {
        // no other channel type
    }
}

// Mirror of the enable: ANDs out only this channel's bit, so other channels stay admitted.
void EDMADisableChInShadowRegRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chType, uint32_t chNum)
{
    if (chType == EDMA_CHANNEL_TYPE_DMA) {
        const uint32_t reg = (chNum < 32U) ? EDMA_RegionChannelEnable(regionId) : EDMA_RegionChannelEnableHigh(regionId);
        const uint32_t bit = (chNum < 32U) ? bitOf(chNum) : bitOf(chNum - 32U);
        HW_WR_REG32_RAW(baseAddr + reg, HW_RD_REG32_RAW(baseAddr + reg) & ~bit);
    } else if (chType == EDMA_CHANNEL_TYPE_QDMA) {
        const uint32_t addr = baseAddr + EDMA_RegionQdmaEnable(regionId);
        HW_WR_REG32_RAW(addr, HW_RD_REG32_RAW(addr) & ~bitOf(chNum));
    } else {
        // no other channel type
    }
}

// Any chType other than DMA is handled as QDMA. A DMA channel uses register chNum / 8 at 4·(chNum
// % 8); channel 13 maps to 0x244 at bit 20. All QDMA channels share one register.
void EDMAMapChToEvtQ(uint32_t baseAddr, uint32_t chType, uint32_t chNum, uint32_t evtQNum)
{
    uint32_t addr;
    uint32_t shift;
    if (chType == EDMA_CHANNEL_TYPE_DMA) {
        addr = baseAddr + EDMA_ChannelQueueMap(chNum / 8U);
        shift = kQueueFieldWidth * (chNum % 8U);
    } else {
        addr = baseAddr + EDMA_QdmaQueueMap;
        shift = kQueueFieldWidth * chNum;
    }
    // For a QDMA chNum of 8 or more the shift reaches 32. Mask and field then fall to 0, so the
    // register is written back unchanged and no shift of 32 bits is made.
    const uint32_t mask = (shift < 32U) ? (kQueueFieldMask << shift) : 0U;
    const uint32_t field = (shift < 32U) ? ((evtQNum & kQueueFieldMask) << shift) : 0U;
    HW_WR_REG32_RAW(addr, (HW_RD_REG32_RAW(addr) & ~mask) | field);
}

// Unmapping means putting the channel back on queue 0.
void EDMAUnmapChToEvtQ(uint32_t baseAddr, uint32_t chType, uint32_t chNum)
{
    EDMAMapChToEvtQ(baseAddr, chType, chNum, 0U);
}

// Writes the whole word, so any other bits of the map register become 0.
void EDMAChannelToParamMap(uint32_t baseAddr, uint32_t channel, uint32_t paramSet)
{
    HW_WR_REG32_RAW(baseAddr + EDMA_ChannelParamMap(channel), paramSet << kParamMapShift);
}

// Keeps every bit outside 13:5 and replaces only the parameter-set field.
void EDMAMapQdmaChToPaRAM(uint32_t baseAddr, uint32_t chNum, const uint32_t *paRAMId)
{
    const uint32_t addr = baseAddr + EDMA_QdmaChannelParamMap(chNum);
    const uint32_t field = ((*paRAMId & kQdmaParamIdMask) << kParamMapShift) & kQdmaParamMapMask;
    HW_WR_REG32_RAW(addr, (HW_RD_REG32_RAW(addr) & ~kQdmaParamMapMask) | field);
}

// Returns FALSE without touching a register when chNum is out of range for chType. The steps are
// to admit the channel to the region, map it to a queue, map it to its set, then store tccNum in
// that set. It does not start or arm anything; that is left to EDMAEnableTransferRegion.
uint32_t EDMAConfigureChannelRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chType, uint32_t chNum,
                                    uint32_t tccNum, uint32_t paramId, uint32_t evtQNum)
{
    if (!(((chType == EDMA_CHANNEL_TYPE_DMA) && (chNum < EDMA_NUM_DMA_CHANNELS)) ||
          ((chType == EDMA_CHANNEL_TYPE_QDMA) && (chNum < EDMA_NUM_QDMA_CHANNELS)))) {
        return FALSE;
    }
    EDMAEnableChInShadowRegRegion(baseAddr, regionId, chType, chNum);
    EDMAMapChToEvtQ(baseAddr, chType, chNum, evtQNum);
    if (chType == EDMA_CHANNEL_TYPE_QDMA) {
        EDMAMapQdmaChToPaRAM(baseAddr, chNum, &paramId);
    } else {
        EDMAChannelToParamMap(baseAddr, chNum, paramId);
    }
    // Written into paramId, the set just mapped, so the code sits in the set the channel will use.
    setOptTcc(baseAddr, paramId, tccNum);
    return TRUE;
}

// tccNum and evtQNum are ignored, and the parameter set is left as it is. The transfer is stopped
// by trigMode before the channel loses its admission and its queue goes back to 0.
uint32_t EDMAFreeChannelRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chType, uint32_t chNum,
                               uint32_t trigMode, uint32_t tccNum, uint32_t evtQNum)
{
    (void)tccNum;
    (void)evtQNum;
    if ((chNum >= EDMA_NUM_DMA_CHANNELS) ||
        ((chType != EDMA_CHANNEL_TYPE_DMA) && (chType != EDMA_CHANNEL_TYPE_QDMA))) {
        return FALSE;
    }
    (void)EDMADisableTransferRegion(baseAddr, regionId, chNum, trigMode);
    EDMADisableChInShadowRegRegion(baseAddr, regionId, chType, chNum);
    EDMAUnmapChToEvtQ(baseAddr, chType, chNum);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Transfers

uint32_t EDMAEnableTransferRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum, uint32_t trigMode)
{
    // Returns TRUE only for a known mode with a channel in its range. Manual sets the event once.
    // QDMA enables the channel's QDMA event. Event mode clears missed and secondary state before
    // enabling, so a miss recorded before arming is not kept.
    uint32_t done = FALSE;
    if ((trigMode == EDMA_TRIG_MODE_MANUAL) && (chNum < EDMA_NUM_DMA_CHANNELS)) {
        EDMASetEvtRegion(baseAddr, regionId, chNum);
        done = TRUE;
    } else if ((trigMode == EDMA_TRIG_MODE_QDMA) && (chNum < EDMA_NUM_QDMA_CHANNELS)) {
        EDMAEnableQdmaEvtRegion(baseAddr, regionId, chNum);
        done = TRUE;
    } else if ((trigMode == EDMA_TRIG_MODE_EVENT) && (chNum < EDMA_NUM_DMA_CHANNELS)) {
        EDMAClrMissEvtRegion(baseAddr, regionId, chNum);
        EDMAEnableDmaEvtRegion(baseAddr, regionId, chNum);
        done = TRUE;
    } else {
        // channel out of range of the mode, or an unknown mode
    }
    return done;
}

// Reverse of EDMAEnableTransferRegion. Manual clears a pending event, QDMA disables the QDMA
// event, and event mode clears missed state and then disables the event.
uint32_t EDMADisableTransferRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum, uint32_t trigMode)
{
    uint32_t done = FALSE;
    if ((trigMode == EDMA_TRIG_MODE_MANUAL) && (chNum < EDMA_NUM_DMA_CHANNELS)) {
        EDMAClrEvtRegion(baseAddr, regionId, chNum);
        done = TRUE;
    } else if ((trigMode == EDMA_TRIG_MODE_QDMA) && (chNum < EDMA_NUM_QDMA_CHANNELS)) {
        EDMADisableQdmaEvtRegion(baseAddr, regionId, chNum);
        done = TRUE;
    } else if ((trigMode == EDMA_TRIG_MODE_EVENT) && (chNum < EDMA_NUM_DMA_CHANNELS)) {
        EDMAClrMissEvtRegion(baseAddr, regionId, chNum);
        EDMADisableDmaEvtRegion(baseAddr, regionId, chNum);
        done = TRUE;
    } else {
        // channel out of range of the mode, or an unknown mode
    }
    return done;
}

// ---------------------------------------------------------------------------
// Single-bit writers

void EDMASetEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum)
{
    writeBit(baseAddr, regionId, EDMA_EventSet, chNum);
}

void EDMAClrEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum)
{
    writeBit(baseAddr, regionId, EDMA_EventClear, chNum);
}

void EDMAEnableDmaEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum)
{
    writeBit(baseAddr, regionId, EDMA_EventEnableSet, chNum);
}

void EDMADisableDmaEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum)
{
    writeBit(baseAddr, regionId, EDMA_EventEnableClear, chNum);
}

// A missed event is cleared in two places: the region's secondary-event bit and the
// controller-wide missed-event register, which has no region index.
void EDMAClrMissEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum)
{
    writeBit(baseAddr, regionId, EDMA_SecondaryEventClear, chNum);
    if (chNum < 32U) {
        HW_WR_REG32_RAW(baseAddr + EDMA_MissedEventClear, 1U << chNum);
    } else {
        HW_WR_REG32_RAW(baseAddr + EDMA_MissedEventClearHigh, bitOf(chNum - 32U));
    }
}

// Interrupt enables are indexed by completion code, not channel, with the same low/High split at
// 32.
void EDMAEnableEvtIntrRegion(uint32_t baseAddr, uint32_t regionId, uint32_t tccNum)
{
    writeBit(baseAddr, regionId, EDMA_InterruptEnableSet, tccNum);
}

void EDMADisableEvtIntrRegion(uint32_t baseAddr, uint32_t regionId, uint32_t tccNum)
{
    writeBit(baseAddr, regionId, EDMA_InterruptEnableClear, tccNum);
}

void EDMAClrIntrRegion(uint32_t baseAddr, uint32_t regionId, uint32_t tccNum)
{
    writeBit(baseAddr, regionId, EDMA_InterruptClear, tccNum);
}

void EDMAEnableQdmaEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum)
{
    // QDMA registers have a single word, so chNum of 32 or more writes an all-zero word.
    HW_WR_REG32_RAW(region(baseAddr, regionId, EDMA_QdmaEventEnableSet), bitOf(chNum));
}

void EDMADisableQdmaEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum)
{
    HW_WR_REG32_RAW(region(baseAddr, regionId, EDMA_QdmaEventEnableClear), bitOf(chNum));
}

void EDMAQdmaClrMissEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum)
{
    HW_WR_REG32_RAW(region(baseAddr, regionId, EDMA_QdmaSecondaryEventClear), bitOf(chNum));
    HW_WR_REG32_RAW(baseAddr + EDMA_QdmaMissedEventClear, bitOf(chNum));
}

// ---------------------------------------------------------------------------
// Completion status

uint32_t EDMAGetIntrStatusRegion(uint32_t baseAddr, uint32_t regionId)
{
    // Raw pending bits for codes 0 to 31 in this region; EDMAIntrStatusHighGetRegion gives codes
    // 32 to 63 at bit (code - 32).
    return HW_RD_REG32_RAW(region(baseAddr, regionId, EDMA_InterruptPending));
}

uint32_t EDMAIntrStatusHighGetRegion(uint32_t baseAddr, uint32_t regionId)
{
    return HW_RD_REG32_RAW(region(baseAddr, regionId, EDMA_InterruptPendingHigh));
}

// Returns 0 or 1. Code 40 tests bit 8 of the High word, and codes of 64 or more always read 0.
uint32_t EDMAReadIntrStatusRegion(uint32_t baseAddr, uint32_t regionId, uint32_t tccNum)
{
    if (tccNum < 32U) {
        return (EDMAGetIntrStatusRegion(baseAddr, regionId) >> tccNum) & 1U;
    }
    return ((EDMAIntrStatusHighGetRegion(baseAddr, regionId) & bitOf(tccNum - 32U)) != 0U) ? 1U : 0U;
}

// flags is written as given, with no masking.
void EDMAClrCCErr(uint32_t baseAddr, uint32_t flags) { HW_WR_REG32_RAW(baseAddr + EDMA_ErrorClear, flags); }

// ---------------------------------------------------------------------------
// Parameter sets

void EDMACCPaRAMEntry_init(EDMACCPaRAMEntry *paramEntry)
{
    // A null pointer is skipped. A zeroed entry has linkAddr 0, not EDMA_LINK_NONE, so a caller
    // who wants no link must set that field.
    if (paramEntry != nullptr) {
        std::memset(paramEntry, 0, sizeof(*paramEntry));
    }
}

void EDMASetPaRAM(uint32_t baseAddr, uint32_t paRAMId, const EDMACCPaRAMEntry *newPaRAM)
{
    uint32_t words[kParamWords];
    // Copies the struct into words, then writes its 8 words in order from opt, one 32-bit write
    // each. newPaRAM is not checked for null.
    std::memcpy(words, newPaRAM, sizeof(words));
    const uint32_t addr = paramAddr(baseAddr, paRAMId);
    for (uint32_t i = 0U; i < kParamWords; i++) {
        HW_WR_REG32_RAW(addr + (4U * i), words[i]);
    }
}

void EDMADmaSetPaRAMEntry(uint32_t baseAddr, uint32_t paRAMId, uint32_t paRAMEntry, uint32_t newPaRAMEntryVal)
{
    // paRAMEntry is a word index from 0 to 7; 1 is srcAddr and 5 holds linkAddr with bCntReload.
    HW_WR_REG32_RAW(paramAddr(baseAddr, paRAMId) + (4U * paRAMEntry), newPaRAMEntryVal);
}

void EDMALinkChannel(uint32_t baseAddr, uint32_t paRAMId1, uint32_t paRAMId2)
{
    const uint32_t from = paramAddr(baseAddr, paRAMId1);
    const uint32_t to = paramAddr(baseAddr, paRAMId2);
    // A 16-bit write, so bCntReload in the upper half of word 5 is kept. With a base whose low 16
    // bits are zero, linking to set 2 stores 0x4040.
    HW_WR_REG16_RAW(from + kLinkOffset, static_cast<uint16_t>(to & 0xFFFFU));
    // Copies the first set's completion code into the linked set, so the set loaded on completion
    // reports the same code.
    const uint32_t tcc = HW_RD_REG32_RAW(from) & EDMA_OPT_TCC_MASK;
    HW_WR_REG32_RAW(to, (HW_RD_REG32_RAW(to) & ~EDMA_OPT_TCC_MASK) | tcc);
}

void EDMAChainChannel(uint32_t baseAddr, uint32_t chId1, uint32_t chId2, uint32_t chainOptions)
{
    // chId1 is used as a parameter-set number, which matches the channel n to set n map that
    // EDMAInitialize writes.
    const uint32_t addr = paramAddr(baseAddr, chId1);
    // The code field of chainOptions is replaced by chId2; chId2 = 7 gives 0x7000.
    const uint32_t options = (chainOptions & ~EDMA_OPT_TCC_MASK) | ((chId2 & kTccMask) << EDMA_OPT_TCC_SHIFT);
    // Keeps opt bits 31:24, 19:18 and 11:0. It clears bits 23:20 and 17:12 before ORing in the new
    // options, so earlier chain and interrupt enables do not survive.
    HW_WR_REG32_RAW(addr, (HW_RD_REG32_RAW(addr) & kChainKeepMask) | options);
}

// ---------------------------------------------------------------------------
// Region initialisation

int32_t EDMAInitialize(uint32_t baseAddr, const EDMA_InitParams *initParam)
{
    // A null initParam fails before any register is written.
    if (initParam == nullptr) {
        return SystemP_FAILED;
    }
    const uint32_t r = initParam->regionId;
    const EDMA_ResourceObject &own = initParam->ownResource;

    HW_WR_REG32_RAW(baseAddr + EDMA_MissedEventClear, own.dmaCh[0]);
    HW_WR_REG32_RAW(baseAddr + EDMA_MissedEventClearHigh, own.dmaCh[1]);
    HW_WR_REG32_RAW(baseAddr + EDMA_QdmaMissedEventClear, own.qdmaCh);
    // Clears missed events of owned channels and every error flag before the per-resource
    // clean-up.
    HW_WR_REG32_RAW(baseAddr + EDMA_ErrorClear, 0xFFFFFFFFU);

    // Each owned DMA channel has its event disabled, then its pending event and missed state
    // cleared.
    forEachBit(own.dmaCh, 2U, [&](uint32_t ch) {
        EDMADisableDmaEvtRegion(baseAddr, r, ch);
        EDMAClrEvtRegion(baseAddr, r, ch);
        EDMAClrMissEvtRegion(baseAddr, r, ch);
    });
    forEachBit(own.tcc, 2U, [&](uint32_t tcc) {
        EDMADisableEvtIntrRegion(baseAddr, r, tcc);
        EDMAClrIntrRegion(baseAddr, r, tcc);
    });
    // Only bits 0 to 7 of qdmaCh name real QDMA channels; higher bits are skipped here.
    forEachBit(&own.qdmaCh, 1U, [&](uint32_t ch) {
        if (ch < EDMA_NUM_QDMA_CHANNELS) {
            EDMADisableQdmaEvtRegion(baseAddr, r, ch);
            EDMAQdmaClrMissEvtRegion(baseAddr, r, ch);
        }
    });

    // Channels and codes share the admission words: admit both.
    HW_WR_REG32_RAW(baseAddr + EDMA_RegionChannelEnable(r), own.dmaCh[0] | own.tcc[0]);
    // These writes replace the admission words. Bit n is set when either DMA channel n or code n
    // is owned; for example owning only code 40 admits bit 8 of the High word.
    HW_WR_REG32_RAW(baseAddr + EDMA_RegionChannelEnableHigh(r), own.dmaCh[1] | own.tcc[1]);

    // Each owned DMA channel n is mapped to parameter set n, so channel 40 uses set 40.
    forEachBit(own.dmaCh, 2U, [&](uint32_t ch) { EDMAChannelToParamMap(baseAddr, ch, ch); });
    forEachBit(own.dmaCh, 2U, [&](uint32_t ch) {
        EDMAMapChToEvtQ(baseAddr, EDMA_CHANNEL_TYPE_DMA, ch, initParam->queNum);
    });
    // The whole qdmaCh word is written, including any bits above 7.
    HW_WR_REG32_RAW(baseAddr + EDMA_RegionQdmaEnable(r), own.qdmaCh);
    forEachBit(&own.qdmaCh, 1U, [&](uint32_t ch) {
        if (ch < EDMA_NUM_QDMA_CHANNELS) {
            EDMAMapChToEvtQ(baseAddr, EDMA_CHANNEL_TYPE_QDMA, ch, initParam->queNum);
        }
    });

    // Only the exact value 1 zeroes the owned sets; any other value leaves their contents as they
    // are.
    if (initParam->initParamSet == 1U) {
        EDMACCPaRAMEntry zero;
        EDMACCPaRAMEntry_init(&zero);
        forEachBit(own.paramSet, 4U, [&](uint32_t set) { EDMASetPaRAM(baseAddr, set, &zero); });
    }
    return SystemP_SUCCESS;
}

// Reverse of EDMAInitialize. It clears the region's whole admission words, not just owned bits,
// and clears only the completion-code error. It leaves DMA event enables, channel-to-set maps and
// set contents as they are.
int32_t EDMADeinitialize(uint32_t baseAddr, const EDMA_InitParams *initParam)
{
    if (initParam == nullptr) {
        return SystemP_FAILED;
    }
    const uint32_t r = initParam->regionId;
    const EDMA_ResourceObject &own = initParam->ownResource;

    HW_WR_REG32_RAW(baseAddr + EDMA_RegionChannelEnable(r), 0U);
    HW_WR_REG32_RAW(baseAddr + EDMA_RegionChannelEnableHigh(r), 0U);
    HW_WR_REG32_RAW(baseAddr + EDMA_ErrorClear, EDMA_CCERR_TCCERR_MASK);
    HW_WR_REG32_RAW(baseAddr + EDMA_MissedEventClear, own.dmaCh[0]);
    HW_WR_REG32_RAW(baseAddr + EDMA_MissedEventClearHigh, own.dmaCh[1]);
    HW_WR_REG32_RAW(baseAddr + EDMA_QdmaMissedEventClear, own.qdmaCh);

    forEachBit(own.tcc, 2U, [&](uint32_t tcc) {
        EDMADisableEvtIntrRegion(baseAddr, r, tcc);
        EDMAClrIntrRegion(baseAddr, r, tcc);
    });
    forEachBit(&own.qdmaCh, 1U, [&](uint32_t ch) {
        if (ch < EDMA_NUM_QDMA_CHANNELS) {
            EDMADisableQdmaEvtRegion(baseAddr, r, ch);
            EDMAQdmaClrMissEvtRegion(baseAddr, r, ch);
        }
    });
    // Owned DMA and QDMA channels go back to queue 0.
    forEachBit(own.dmaCh, 2U, [&](uint32_t ch) { EDMAUnmapChToEvtQ(baseAddr, EDMA_CHANNEL_TYPE_DMA, ch); });
    forEachBit(&own.qdmaCh, 1U, [&](uint32_t ch) {
        if (ch < EDMA_NUM_QDMA_CHANNELS) {
            EDMAUnmapChToEvtQ(baseAddr, EDMA_CHANNEL_TYPE_QDMA, ch);
        }
    });
    return SystemP_SUCCESS;
}

}  // extern "C"
