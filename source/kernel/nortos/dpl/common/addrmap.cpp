// Address translation through the region address translator. With no
// regions (every program of the kit) system addresses are CPU addresses.
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"

namespace {

// Registers of region n at ratBaseAddr + kRegionBase + kRegionStride * n.
constexpr uint32_t kRegionBase = 0x20u;
constexpr uint32_t kRegionStride = 0x10u;
constexpr uint32_t kCtrl = 0x0u;         // bit 31 enable, bits 5:0 size code
constexpr uint32_t kLocalBase = 0x4u;    // local base address
constexpr uint32_t kTransLow = 0x8u;     // translated address, low 32 bits
constexpr uint32_t kTransHigh = 0xCu;    // translated address, bits 47:32
constexpr uint32_t kMaxSize = 32u;

}  // namespace

extern "C" {

AddrTranslateP_Params gAddrTranslateConfig = {0u, 0u, nullptr};

void AddrTranslateP_Params_init(AddrTranslateP_Params *params)
{
    params->numRegions = 0u;
    params->ratBaseAddr = 0u;
    params->regionConfig = nullptr;
}

void AddrTranslateP_setRegion(uint32_t ratBaseAddr, uint16_t regionNum, uint64_t systemAddr, uint32_t localAddr,
                              uint32_t size, uint32_t enable)
{
    if (size > kMaxSize) {
        size = kMaxSize;
    }
    // All ones above bit `size`; 2^32 regions keep no address bits. The
    // shift is done in 64 bits so that it never reaches the operand width.
    const uint64_t mask = ~((uint64_t{1} << size) - 1u);
    const uint32_t regs = ratBaseAddr + kRegionBase + kRegionStride * regionNum;
    uintptr_t key = HwiP_disable();
    HW_WR_REG32_RAW(regs + kCtrl, 0u);
    HW_WR_REG32_RAW(regs + kLocalBase, localAddr & static_cast<uint32_t>(mask));
    HW_WR_REG32_RAW(regs + kTransLow, static_cast<uint32_t>(systemAddr & mask));
    HW_WR_REG32_RAW(regs + kTransHigh, static_cast<uint32_t>(systemAddr >> 32) & 0xFFFFu);
    HW_WR_REG32_RAW(regs + kCtrl, (enable << 31) | (size & 0x3Fu));
    HwiP_restore(key);
}

void AddrTranslateP_init(AddrTranslateP_Params *params)
{
    if (params != nullptr) {
        gAddrTranslateConfig.numRegions = params->numRegions;
        gAddrTranslateConfig.ratBaseAddr = params->ratBaseAddr;
        gAddrTranslateConfig.regionConfig = params->regionConfig;
    }
    DebugP_assertNoLog(gAddrTranslateConfig.numRegions < AddrTranslateP_MAX_REGIONS);
    for (uint32_t i = 0u; i < gAddrTranslateConfig.numRegions; i++) {
        DebugP_assertNoLog(gAddrTranslateConfig.ratBaseAddr != 0u);
        DebugP_assertNoLog(gAddrTranslateConfig.regionConfig != nullptr);
        const AddrTranslateP_RegionConfig &r = gAddrTranslateConfig.regionConfig[i];
        AddrTranslateP_setRegion(gAddrTranslateConfig.ratBaseAddr, static_cast<uint16_t>(i), r.systemAddr,
                                 r.localAddr, r.size, 1u);
    }
}

void *AddrTranslateP_getLocalAddr(uint64_t systemAddr)
{
    DebugP_assertNoLog(gAddrTranslateConfig.numRegions < AddrTranslateP_MAX_REGIONS);
    uint32_t local = static_cast<uint32_t>(systemAddr);
    for (uint32_t i = 0u; i < gAddrTranslateConfig.numRegions; i++) {
        const AddrTranslateP_RegionConfig &r = gAddrTranslateConfig.regionConfig[i];
        const uint32_t size = (r.size > kMaxSize) ? kMaxSize : r.size;
        const uint64_t last = r.systemAddr + ((uint64_t{1} << size) - 1u);
        if (systemAddr >= r.systemAddr && systemAddr <= last) {
            local = static_cast<uint32_t>(systemAddr - r.systemAddr) + r.localAddr;
            break;
        }
    }
    return reinterpret_cast<void *>(static_cast<uintptr_t>(local));
}

}  // extern "C"
