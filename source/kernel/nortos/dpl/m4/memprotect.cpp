// MPU of the Cortex-M4: region programming and enable, from the program's
// region table. The core has 8 regions; region numbers are checked against it.
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/MpuP_armv7.h>

#include "cpu_m4.h"
#include "hw_access.h"

namespace {

constexpr uint32_t kMpuCtrl = 0xE000ED94u;  // control
constexpr uint32_t kMpuRnr = 0xE000ED98u;   // region number
constexpr uint32_t kMpuRbar = 0xE000ED9Cu;  // region base address
constexpr uint32_t kMpuRasr = 0xE000EDA0u;  // region attribute and size

constexpr uint32_t kCtrlEnable = 1u << 0;
constexpr uint32_t kCtrlHfNmiEna = 1u << 1;    // stays on during hard fault and NMI
constexpr uint32_t kCtrlPrivDefEna = 1u << 2;  // background region
constexpr uint32_t kSizeMask = 0x1Fu;
constexpr uint32_t kRbarLowBits = 0x1Fu;  // valid bit and region field: cleared, RNR selects

}  // namespace

extern "C" {

void MpuP_RegionAttrs_init(MpuP_RegionAttrs *attrs)
{
    attrs->isEnable = 0u;
    attrs->isCacheable = 0u;
    attrs->isBufferable = 0u;
    attrs->isSharable = 1u;
    attrs->isExecuteNever = 0u;
    attrs->tex = 0u;
    attrs->accessPerm = static_cast<uint8_t>(MpuP_AP_S_RW_U_R);
    attrs->subregionDisableMask = 0u;
}

uint32_t MpuP_getAttrsAndSize(MpuP_RegionAttrs *attrs, uint32_t size)
{
    return (static_cast<uint32_t>(attrs->isExecuteNever & 1u) << 28) |
           (static_cast<uint32_t>(attrs->accessPerm & 7u) << 24) | (static_cast<uint32_t>(attrs->tex & 7u) << 19) |
           (static_cast<uint32_t>(attrs->isSharable & 1u) << 18) |
           (static_cast<uint32_t>(attrs->isCacheable & 1u) << 17) |
           (static_cast<uint32_t>(attrs->isBufferable & 1u) << 16) |
           (static_cast<uint32_t>(attrs->subregionDisableMask) << 8) | ((size & kSizeMask) << 1) |
           static_cast<uint32_t>(attrs->isEnable & 1u);
}

void MpuP_setRegion(uint32_t regionNum, void *addr, uint32_t size, MpuP_RegionAttrs *attrs)
{
    DebugP_assertNoLog(regionNum < MpuP_MAX_REGIONS);
    size &= kSizeMask;
    const uint32_t value = MpuP_getAttrsAndSize(attrs, size);
    // The region covers 2^(size + 1) bytes: the base is aligned down to that
    // (for size code 31, the whole space, to 0). The shift stays below 32.
    const uint32_t alignMask = (size >= 31u) ? 0u : ~((2u << size) - 1u);
    const uint32_t base = HW_addr32(addr) & alignMask & ~kRbarLowBits;

    const uint32_t wasOn = MpuP_isEnable();
    MpuP_disable();
    uintptr_t key = HwiP_disable();
    HW_WR_REG32_RAW(kMpuRnr, regionNum);
    HW_WR_REG32_RAW(kMpuRbar, base);
    HW_WR_REG32_RAW(kMpuRasr, value);
    HwiP_restore(key);
    if (wasOn != 0u) {
        MpuP_enable();
    }
}

void MpuP_enable(void)
{
    if (MpuP_isEnable() == 0u) {
        uintptr_t key = HwiP_disable();
        const uint32_t ctrl = (gMpuConfig.enableBackgroundRegion != 0u)
                                  ? (kCtrlEnable | kCtrlHfNmiEna | kCtrlPrivDefEna)
                                  : (kCtrlEnable | kCtrlHfNmiEna);
        HW_WR_REG32_RAW(kMpuCtrl, ctrl);
        Cpu_dsb();
        Cpu_isb();
        HwiP_restore(key);
    }
}

void MpuP_disable(void)
{
    if (MpuP_isEnable() != 0u) {
        uintptr_t key = HwiP_disable();
        Cpu_dsb();
        HW_WR_REG32_RAW(kMpuCtrl, 0u);
        HwiP_restore(key);
    }
}

uint32_t MpuP_isEnable(void) { return HW_RD_REG32_RAW(kMpuCtrl) & kCtrlEnable; }

void MpuP_init(void)
{
    if (MpuP_isEnable() != 0u) {
        MpuP_disable();
    }
    DebugP_assertNoLog(gMpuConfig.numRegions <= MpuP_MAX_REGIONS);
    for (uint32_t i = 0u; i < gMpuConfig.numRegions; i++) {
        MpuP_setRegion(i, reinterpret_cast<void *>(static_cast<uintptr_t>(gMpuRegionConfig[i].baseAddr)),
                       gMpuRegionConfig[i].size, &gMpuRegionConfig[i].attrs);
    }
    if (gMpuConfig.enableMpu != 0u) {
        MpuP_enable();
    }
}

}  // extern "C"
