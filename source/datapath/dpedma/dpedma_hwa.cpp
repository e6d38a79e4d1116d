// Signature channels of the datapath: copy the signature word of an
// accelerator DMA trigger source into the accelerator's DMA trigger register
// (see dpedma.h).
#include <string.h>

#include <kernel/dpl/SystemP.h>

#include "dpedma.h"

namespace {

// Returns DPEDMA_EINVAL for a NULL chanCfg or hwaHandle and DPEDMA_EDMA_BASE_ADDR when the EDMA
// instance reports base address 0. Otherwise it copies the transfer geometry of source1's
// accelerator DMA record into one parameter entry, unlinked, and writes that entry into the
// channel's own set and then into its shadow set; the result is that of DPEDMA_setup_shadow_link.
// Both records are zeroed first, and the status of HWA_getDMAconfig is not checked.
int32_t configSignature(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, HWA_Handle hwaHandle, uint8_t source1,
                        const uint8_t *source2)
{
    if (chanCfg == nullptr || hwaHandle == nullptr) {
        return DPEDMA_EINVAL;
    }
    HWA_SrcDMAConfig first;
    HWA_SrcDMAConfig second;
    memset(&first, 0, sizeof first);
    memset(&second, 0, sizeof second);
    (void)HWA_getDMAconfig(hwaHandle, source1, &first);
    if (source2 != nullptr) {
        (void)HWA_getDMAconfig(hwaHandle, *source2, &second);
    }
    const uint32_t baseAddr = EDMA_getBaseAddr(handle);
    if (baseAddr == 0u) {
        return DPEDMA_EDMA_BASE_ADDR;
    }
    EDMACCPaRAMEntry entry;
    memset(&entry, 0, sizeof entry);
    entry.srcAddr = first.srcAddr;
    entry.destAddr = first.destAddr;
    entry.aCnt = first.aCnt;
    entry.bCnt = first.bCnt;
    entry.cCnt = first.cCnt;
    entry.bCntReload = first.bCnt;
    entry.linkAddr = EDMA_LINK_NONE;
    if (source2 != nullptr) {
        // Successive triggers write the first and the second signature alternately.
        entry.bCnt = static_cast<uint16_t>(2u * first.bCnt);
        entry.bCntReload = entry.bCnt;
        // The second source is reached as a B-step from the first; the address difference is
        // stored as a signed 16-bit value.
        entry.srcBIdx = static_cast<int16_t>(second.srcAddr - first.srcAddr);
    }
    // The channel number serves as the index of its parameter set. The uint8_t cast on the next
    // line keeps only the low 8 bits of the channel number.
    EDMASetPaRAM(baseAddr, chanCfg->channel, &entry);
    return DPEDMA_setup_shadow_link(handle, static_cast<uint8_t>(chanCfg->channel), chanCfg->channelShadow, &entry);
}

}  // namespace

extern "C" {

// isEventTriggered is accepted but has no effect.
int32_t DPEDMAHWA_configOneHotSignature(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, HWA_Handle hwaHandle,
                                        uint8_t dmaTriggerSource, bool isEventTriggered)
{
    (void)isEventTriggered;
    return configSignature(handle, chanCfg, hwaHandle, dmaTriggerSource, nullptr);
}

int32_t DPEDMAHWA_configTwoHotSignature(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, HWA_Handle hwaHandle,
                                        uint8_t dmaTriggerSource1, uint8_t dmaTriggerSource2, bool isEventTriggered)
{
    (void)isEventTriggered;
    // The second trigger source is passed by address; the null pointer is what tells
    // configSignature there is only one source.
    return configSignature(handle, chanCfg, hwaHandle, dmaTriggerSource1, &dmaTriggerSource2);
}

int32_t DPEDMAHWA_configInputWithSignature(EDMA_Handle handle, DPEDMA_ChanCfg *inCfg, DPEDMA_ChanCfg *signatureCfg,
                                           DPEDMA_syncABCfg *syncABCfg, HWA_Handle hwaHandle,
                                           uint8_t dmaTriggerSource, int32_t *signatureStatus)
{
    // Intermediate and final chaining both target the signature channel. signatureCfg is
    // dereferenced here without a NULL check.
    DPEDMA_ChainingCfg chain = {static_cast<uint8_t>(signatureCfg->channel), true, true};
    const int32_t status =
        DPEDMA_configSyncAB(handle, inCfg, &chain, syncABCfg, false, false, false, nullptr, nullptr, nullptr);
    // When the input channel fails, *signatureStatus is left unchanged, so callers should give it
    // a value first.
    if (status == SystemP_SUCCESS) {
        *signatureStatus = DPEDMAHWA_configOneHotSignature(handle, signatureCfg, hwaHandle, dmaTriggerSource, false);
    }
    return status;
}

}  // extern "C"
