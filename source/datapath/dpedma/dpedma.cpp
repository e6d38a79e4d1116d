// Datapath EDMA channel building (see dpedma.h).
#include "dpedma.h"

#include <string.h>

#include "hw_access.h"

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

namespace {

// Every channel that this file configures is placed on event queue 0.
constexpr uint32_t kQueue = 0u;
// Parameter set n starts at baseAddr + kParamBase + kParamBytes * n; for example, set 2 lies at
// baseAddr + 0x4040. DPEDMA_linkParamSets uses this layout.
constexpr uint32_t kParamBase = 0x4000u;  // offset of parameter set 0 in the controller's block
constexpr uint32_t kParamBytes = 32u;
// Addresses from kLocalRamStart up to, but not including, kLocalRamLowEnd are made global by
// OR-ing in kGlobalWindow; for example, 0x00410000 becomes 0x22410000.
constexpr uint32_t kLocalRamStart = 0x00400000u;
constexpr uint32_t kLocalRamLowEnd = 0x00480000u;
constexpr uint32_t kGlobalWindow = 0x22000000u;

enum class Sync { kA, kAB };

// The option word of a transfer: synchronisation, interrupt enables and,
// with a chaining record, the completion code and chaining enables.
uint32_t optionWord(Sync sync, const DPEDMA_ChainingCfg *chaining, bool intermediateIrq, bool finalIrq)
{
    // AB synchronisation sets the SYNCDIM bit; A synchronisation leaves the word at zero before
    // the enables are added.
    uint32_t opt = (sync == Sync::kAB) ? EDMA_OPT_SYNCDIM_MASK : 0u;
    if (finalIrq) {
        opt |= EDMA_OPT_TCINTEN_MASK;
    }
    if (intermediateIrq) {
        opt |= EDMA_OPT_ITCINTEN_MASK;
    }
    if (chaining != nullptr) {
        // The chaining channel is masked to 6 bits and placed in the completion-code field, so
        // chainingChan 70 would yield code 6. Without a chaining record, this field stays 0.
        opt |= (static_cast<uint32_t>(chaining->chainingChan & 0x3Fu) << EDMA_OPT_TCC_SHIFT);
        if (chaining->isFinalChainingEnabled) {
            opt |= EDMA_OPT_TCCHEN_MASK;
        }
        if (chaining->isIntermediateChainingEnabled) {
            opt |= EDMA_OPT_ITCCHEN_MASK;
        }
    }
    return opt;
}

void fillGeometry(EDMACCPaRAMEntry *p, const DPEDMA_syncACfg *g)
{
    // Zeroing clears opt and the fields that are not copied. The link field is set to none, so the
    // set reloads nothing until DPEDMA_setup_shadow_link links it.
    memset(p, 0, sizeof *p);
    p->srcAddr = g->srcAddress;
    p->destAddr = g->destAddress;
    p->aCnt = g->aCount;
    p->bCnt = g->bCount;
    p->cCnt = g->cCount;
    p->srcBIdx = g->srcBIdx;
    p->destBIdx = g->dstBIdx;
    p->srcCIdx = g->srcCIdx;
    p->destCIdx = g->dstCIdx;
    p->bCntReload = 0u;
    p->linkAddr = EDMA_LINK_NONE;
}

void registerCallback(EDMA_Handle handle, const DPEDMA_ChainingCfg *chaining, Edma_EventCallback fxn, void *arg,
                      Edma_IntrObject *intrObj)
{
    // The callback is registered on the chaining channel's completion code, so it fires when that
    // code completes. configTransfer makes sure chaining and intrObj are not null before this
    // call.
    intrObj->tccNum = chaining->chainingChan;
    intrObj->cbFxn = fxn;
    intrObj->appData = arg;
    const int32_t status = EDMA_registerIntr(handle, intrObj);
    // A registration failure is not returned to the caller; only the assertion reports it.
    DebugP_assert(status == SystemP_SUCCESS);
}

// How a builder finds its parameter sets.
enum class Kind {
    kAllocating,             // channel = parameter set = chanCfg->channel, allocated here
    kAllocatingSingleFrame,  // as above, one A-synchronised frame
    kPreset,                 // chanCfg->paramId and shadowPramId, allocated by the caller
};

int32_t configTransfer(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                       DPEDMA_syncACfg *geometry, bool isEventTriggered, bool intermediateIrq, bool finalIrq,
                       Edma_EventCallback fxn, void *fxnArg, Edma_IntrObject *intrObj, Sync sync, Kind kind)
{
    // These checks come before any allocation, so rejected input leaves the controller unchanged.
    if (chanCfg == nullptr || geometry == nullptr) {
        return DPEDMA_EINVAL;
    }
    // A completion callback is reported on the chaining channel's code: it
    // needs a chaining record (and an interrupt record to link).
    if (fxn != nullptr && (chainingCfg == nullptr || intrObj == nullptr)) {
        return DPEDMA_EINVAL;
    }
    // A zero base address means the handle cannot reach the controller; the call returns before
    // anything is allocated.
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    if (baseAddr == 0u) {
        return DPEDMA_EDMA_BASE_ADDR;
    }
    const uint32_t regionId = EDMA_getRegionId(handle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);

    uint32_t channel = chanCfg->channel;
    // Preset kinds use the caller's paramId and shadowPramId. Allocating kinds use the channel
    // number as the parameter set and channelShadow as the shadow set.
    uint32_t param = (kind == Kind::kPreset) ? chanCfg->paramId : chanCfg->channel;
    const uint16_t shadow =
        (kind == Kind::kPreset) ? static_cast<uint16_t>(chanCfg->shadowPramId) : chanCfg->channelShadow;
    if (kind != Kind::kPreset) {
        // The completion code is the chaining channel when a record is given, otherwise the
        // channel itself; for example, channel 5 with chaining channel 9 completes on code 9.
        const uint32_t tcc = (chainingCfg != nullptr) ? chainingCfg->chainingChan : chanCfg->channel;
        // Allocation failures are only asserted, not returned. Channel and parameter numbers are
        // passed by address to the allocators.
        int32_t status = EDMA_allocDmaChannel(handle, &channel);
        DebugP_assert(status == SystemP_SUCCESS);
        status = EDMA_allocParam(handle, &param);
        DebugP_assert(status == SystemP_SUCCESS);
        const uint32_t done = EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, channel, tcc,
                                                         param, kQueue);
        DebugP_assert(done == TRUE);
    }

    EDMACCPaRAMEntry entry;
    fillGeometry(&entry, geometry);
    // A single frame forces cCnt to 1 and both C indices to 0, whatever the geometry record says.
    if (kind == Kind::kAllocatingSingleFrame) {
        entry.cCnt = 1u;
        entry.srcCIdx = 0;
        entry.destCIdx = 0;
    }
    // bCntReload becomes bCount for the single-frame and preset kinds. The plain allocating kind
    // keeps 0.
    if (kind != Kind::kAllocating) {
        entry.bCntReload = geometry->bCount;
    }
    entry.opt = optionWord(sync, chainingCfg, intermediateIrq, finalIrq);
    // The parameter set is written before the event is enabled, so the first event finds the new
    // set in place.
    EDMASetPaRAM(baseAddr, param, &entry);
    // Only event-triggered transfers are enabled here. Manual ones start later through
    // DPEDMA_startTransfer or DPEDMA_updateAddressAndTrigger.
    if (isEventTriggered) {
        (void)EDMAEnableTransferRegion(baseAddr, regionId, channel, EDMA_TRIG_MODE_EVENT);
    }
    if (fxn != nullptr) {
        registerCallback(handle, chainingCfg, fxn, fxnArg, intrObj);
    }
    // The finished entry is also copied into the shadow set and linked. The result of that step is
    // the result of the whole call.
    return DPEDMA_setup_shadow_link(handle, static_cast<uint8_t>(param), shadow, &entry);
}

}  // namespace

extern "C" {

// AB-synchronised transfer whose channel and parameter set are allocated here.
int32_t DPEDMA_configSyncAB(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                            DPEDMA_syncABCfg *syncABCfg, bool isEventTriggered,
                            bool isIntermediateTransferCompletionEnabled, bool isTransferCompletionEnabled,
                            Edma_EventCallback transferCompletionCallbackFxn, void *transferCompletionCallbackFxnArg,
                            Edma_IntrObject *intrObj)
{
    return configTransfer(handle, chanCfg, chainingCfg, syncABCfg, isEventTriggered,
                            isIntermediateTransferCompletionEnabled, isTransferCompletionEnabled,
                            transferCompletionCallbackFxn, transferCompletionCallbackFxnArg, intrObj, Sync::kAB,
                            Kind::kAllocating);
}

// A transferType of 1 selects AB synchronisation; any other value selects A.
int32_t DPEDMA_configSyncTransfer(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                                  DPEDMA_syncABCfg *syncABCfg, bool isEventTriggered,
                                  bool isIntermediateTransferCompletionEnabled, bool isTransferCompletionEnabled,
                                  Edma_EventCallback transferCompletionCallbackFxn,
                                  void *transferCompletionCallbackFxnArg, Edma_IntrObject *intrObj,
                                  uint8_t transferType)
{
    return configTransfer(handle, chanCfg, chainingCfg, syncABCfg, isEventTriggered,
                            isIntermediateTransferCompletionEnabled, isTransferCompletionEnabled,
                            transferCompletionCallbackFxn, transferCompletionCallbackFxnArg, intrObj,
                            transferType == 1u ? Sync::kAB : Sync::kA, Kind::kAllocating);
}

// A-synchronised transfer of a single frame, with its channel and parameter set allocated here.
int32_t DPEDMA_configSyncA_singleFrame(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                                       DPEDMA_syncACfg *syncACfg, bool isEventTriggered,
                                       bool isIntermediateTransferCompletionEnabled, bool isTransferCompletionEnabled,
                                       Edma_EventCallback transferCompletionCallbackFxn,
                                       void *transferCompletionCallbackFxnArg, Edma_IntrObject *intrObj)
{
    return configTransfer(handle, chanCfg, chainingCfg, syncACfg, isEventTriggered,
                            isIntermediateTransferCompletionEnabled, isTransferCompletionEnabled,
                            transferCompletionCallbackFxn, transferCompletionCallbackFxnArg, intrObj, Sync::kA,
                            Kind::kAllocatingSingleFrame);
}

// A-synchronised transfer on parameter sets the caller has already allocated; no channel or set is
// allocated here.
int32_t DPEDMA_configSyncA(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                           DPEDMA_syncACfg *syncACfg, bool isEventTriggered,
                           bool isIntermediateTransferCompletionEnabled, bool isTransferCompletionEnabled,
                           Edma_EventCallback transferCompletionCallbackFxn, void *transferCompletionCallbackFxnArg,
                           Edma_IntrObject *intrObj)
{
    return configTransfer(handle, chanCfg, chainingCfg, syncACfg, isEventTriggered,
                          isIntermediateTransferCompletionEnabled, isTransferCompletionEnabled,
                          transferCompletionCallbackFxn, transferCompletionCallbackFxnArg, intrObj, Sync::kA,
                          Kind::kPreset);
}

// The primary set links to the shadow, and the shadow links to itself. After each completion the
// set reloads the same copy, so the transfer repeats unchanged.
int32_t DPEDMA_setup_shadow_link(EDMA_Handle handle, uint8_t paramId, uint16_t shadowParamId,
                                 EDMACCPaRAMEntry *config)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    if (baseAddr == 0u) {
        return DPEDMA_EDMA_BASE_ADDR;
    }
    EDMACCPaRAMEntry shadow;
    memcpy(&shadow, config, sizeof shadow);
    EDMASetPaRAM(baseAddr, shadowParamId, &shadow);
    EDMALinkChannel(baseAddr, paramId, shadowParamId);
    EDMALinkChannel(baseAddr, shadowParamId, shadowParamId);
    return SystemP_SUCCESS;
}

// Allocates a channel and a parameter set, then writes a minimal set with aCnt 1 and every other
// field zero. The caller supplies the completion code in tcc, which is read but not allocated.
int32_t DPEDMA_configDummyChannel(EDMA_Handle handle, uint32_t chType, uint32_t *dmaCh, uint32_t *tcc,
                                  uint32_t *param)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(handle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    int32_t testStatus = EDMA_allocDmaChannel(handle, dmaCh);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    testStatus = EDMA_allocParam(handle, param);
    DebugP_assert(testStatus == SystemP_SUCCESS);
    const uint32_t retVal = EDMAConfigureChannelRegion(baseAddr, regionId, chType, *dmaCh, *tcc, *param, kQueue);
    DebugP_assert(retVal == TRUE);
    EDMACCPaRAMEntry entry;
    memset(&entry, 0, sizeof entry);
    entry.aCnt = 1u;
    entry.linkAddr = EDMA_LINK_NONE;
    EDMASetPaRAM(baseAddr, *param, &entry);
    return SystemP_SUCCESS;
}

int32_t DPEDMA_updateAddressAndTrigger(EDMA_Handle handle, uint32_t srcAddress, uint32_t destAddress,
                                       uint8_t paramId, uint8_t triggerEnabled)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    if (baseAddr == 0u) {
        return DPEDMA_EDMA_BASE_ADDR;
    }
    // A zero address means "leave unchanged", so address 0 itself cannot be set through this call.
    // Word 1 holds the source and word 3 the destination.
    if (srcAddress != 0u) {
        EDMADmaSetPaRAMEntry(baseAddr, paramId, 1u, srcAddress);
    }
    if (destAddress != 0u) {
        EDMADmaSetPaRAMEntry(baseAddr, paramId, 3u, destAddress);
    }
    if (triggerEnabled != 0u) {
        // paramId also serves as the channel number to trigger, so this call assumes the channel
        // and its set share a number.
        if (EDMAEnableTransferRegion(baseAddr, EDMA_getRegionId(handle), paramId, EDMA_TRIG_MODE_MANUAL) != TRUE) {
            return DPEDMA_EDMA_TRIGGER_FAIL;
        }
    }
    return SystemP_SUCCESS;
}

namespace {
// Writes one 32-bit word of a parameter set by index. The callers below use index 1 for the
// source, 2 for the counts and 3 for the destination.
int32_t setWord(EDMA_Handle handle, uint32_t chanId, uint32_t word, uint32_t value)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    if (baseAddr == 0u) {
        return DPEDMA_EDMA_BASE_ADDR;
    }
    EDMADmaSetPaRAMEntry(baseAddr, chanId, word, value);
    return SystemP_SUCCESS;
}
}  // namespace

int32_t DPEDMA_setBcntAcnt(EDMA_Handle handle, uint32_t chanId, uint32_t BcntAcnt)
{
    return setWord(handle, chanId, 2u, BcntAcnt);
}

int32_t DPEDMA_setSourceAddress(EDMA_Handle handle, uint32_t chanId, uint32_t addressVal)
{
    return setWord(handle, chanId, 1u, addressVal);
}

int32_t DPEDMA_setDestinationAddress(EDMA_Handle handle, uint32_t chanId, uint32_t addressVal)
{
    return setWord(handle, chanId, 3u, addressVal);
}

int32_t DPEDMA_startTransfer(EDMA_Handle handle, uint32_t chanId)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    if (baseAddr == 0u) {
        return DPEDMA_EDMA_BASE_ADDR;
    }
    const uint32_t regionId = EDMA_getRegionId(handle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    if (EDMAEnableTransferRegion(baseAddr, regionId, chanId, EDMA_TRIG_MODE_MANUAL) != TRUE) {
        return DPEDMA_EDMA_BASE_ADDR;
    }
    return SystemP_SUCCESS;
}

// Every failure, whether a bad base address, a bad region or a refused trigger, returns -1.
int32_t DPEDMA_edmaStartTransferManualTrigger(EDMA_Handle handle, uint32_t channel)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    const uint32_t regionId = EDMA_getRegionId(handle);
    if (baseAddr == 0u || regionId >= SOC_EDMA_NUM_REGIONS ||
        EDMAEnableTransferRegion(baseAddr, regionId, channel, EDMA_TRIG_MODE_MANUAL) != TRUE) {
        return -1;
    }
    return SystemP_SUCCESS;
}

void DPEDMA_allocateEDMAChannel(EDMA_Handle handle, uint32_t *dmaCh, uint32_t *tcc, uint32_t *param)
{
    const EDMA_Config *config = static_cast<const EDMA_Config *>(handle);
    const uint32_t ch = *dmaCh;
    // The channel's bit in the allocation bitmap is word ch / 32, bit ch % 32; for example,
    // channel 37 is word 1, bit 5. When that bit is set, param is not written either.
    if ((config->object->allocResource.dmaCh[ch / 32u] & (1u << (ch % 32u))) != 0u) {
        return;  // already allocated: left as it is
    }
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(handle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    int32_t status = EDMA_allocDmaChannel(handle, dmaCh);
    DebugP_assert(status == SystemP_SUCCESS);
    status = EDMA_allocParam(handle, param);
    DebugP_assert(status == SystemP_SUCCESS);
    const uint32_t retVal = EDMAConfigureChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, *dmaCh, *tcc, *param,
                                                       kQueue);
    DebugP_assert(retVal == TRUE);
}

// Releases the channel, completion code, parameter set and shadow set in that order, and sets each
// output to 0 once it is freed. A failure is only asserted.
void DPEDMA_freeEDMAChannel(EDMA_Handle handle, uint32_t *dmaCh, uint32_t *tcc, uint32_t *param,
                            uint32_t *shadowParam)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(handle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    // An event-triggered channel keeps its event enabled through a release in
    // manual mode and would go on copying on its hardware event into memory
    // its owner has given up: its event is disabled first, while the region
    // still admits the channel.
    (void)EDMADisableTransferRegion(baseAddr, regionId, *dmaCh, EDMA_TRIG_MODE_EVENT);
    const uint32_t retVal = EDMAFreeChannelRegion(baseAddr, regionId, EDMA_CHANNEL_TYPE_DMA, *dmaCh,
                                                  EDMA_TRIG_MODE_MANUAL, *tcc, kQueue);
    DebugP_assert(retVal == TRUE);
    int32_t status = EDMA_freeDmaChannel(handle, dmaCh);
    DebugP_assert(status == SystemP_SUCCESS);
    *dmaCh = 0u;
    status = EDMA_freeTcc(handle, tcc);
    DebugP_assert(status == SystemP_SUCCESS);
    *tcc = 0u;
    status = EDMA_freeParam(handle, param);
    DebugP_assert(status == SystemP_SUCCESS);
    *param = 0u;
    status = EDMA_freeParam(handle, shadowParam);
    DebugP_assert(status == SystemP_SUCCESS);
    *shadowParam = 0u;
}

int32_t DPEDMA_linkParamSets(EDMA_Handle handle, uint16_t fromParamId, uint16_t toParamId)
{
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    if (baseAddr == 0u) {
        return -1;
    }
    // Only the low 16 bits of the target set's address fit the link field at byte 20 of the source
    // set. For example, toParamId 3 gives the low half of baseAddr + 0x4060.
    const uint32_t to = baseAddr + kParamBase + kParamBytes * toParamId;
    const uint32_t linkField = baseAddr + kParamBase + kParamBytes * fromParamId + 20u;  // linkAddr, low half of word 5
    HW_WR_REG16_RAW(linkField, static_cast<uint16_t>(to & 0xFFFFu));
    return SystemP_SUCCESS;
}

// Addresses outside the local range, including those at or above kLocalRamLowEnd, are returned
// unchanged.
uint32_t DPEDMA_local2Global(uint32_t address)
{
    if (address >= kLocalRamStart && address < kLocalRamLowEnd) {
        return address | kGlobalWindow;
    }
    return address;
}

}  // extern "C"
