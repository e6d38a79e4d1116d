// SoC support: module clock calls over the clock model, control-module locks
// and the CPU-to-bus address window.
#include <drivers/soc/soc.h>
#include <kernel/dpl/SystemP.h>

#include "app_ctrl/rgl_app_ctrl.h"
#include "app_rcm/rgl_app_rcm.h"
#include "hw_access.h"
#include "mmr_lock/rgl_mmr_lock.h"
#include "top_prcm/rgl_top_prcm.h"

namespace {

// Kick registers and unlock keys of each control-module domain, by domain id.
struct SocLockDomain {
    uint32_t kick0;
    uint32_t kick1;
    uint32_t key0;
    uint32_t key1;
};

// Rows are indexed by the SOC_DOMAIN_ID_* values (TOP_CTRL 0 through TOP_PRCM 4), so a new domain
// must be added here and to soc.h in the same order.
const SocLockDomain gSocLockDomains[] = {
    {RGL_TOP_CTRL_BASE + RGL_TOP_CTRL_LOCK0_KICK0, RGL_TOP_CTRL_BASE + RGL_TOP_CTRL_LOCK0_KICK1,
     RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY},
    {RGL_APP_RCM_BASE + offsetof(RGL_app_rcmRegs, LOCK0_KICK0), RGL_APP_RCM_BASE + offsetof(RGL_app_rcmRegs, LOCK0_KICK1),
     RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY},
    {RGL_APP_CTRL_BASE + offsetof(RGL_app_ctrlRegs, LOCK0_KICK0),
     RGL_APP_CTRL_BASE + offsetof(RGL_app_ctrlRegs, LOCK0_KICK1), RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY},
    {RGL_PADCFG_BASE + RGL_PADCFG_LOCK0_KICK0, RGL_PADCFG_BASE + RGL_PADCFG_LOCK0_KICK1, RGL_PADCFG_KICK0_UNLOCK_KEY,
     RGL_PADCFG_KICK1_UNLOCK_KEY},
    {RGL_TOP_PRCM_BASE + offsetof(RGL_top_prcmRegs, LOCK0_KICK0),
     RGL_TOP_PRCM_BASE + offsetof(RGL_top_prcmRegs, LOCK0_KICK1), RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY},
};

// Bounds the domain ids accepted by the lock calls; a larger id is ignored.
constexpr uint32_t kDomainCount = sizeof gSocLockDomains / sizeof gSocLockDomains[0];

// The two windows of local RAM and the bus addresses they are seen at.
constexpr uintptr_t kRamWindow0Start = 0x00400000U;
constexpr uintptr_t kRamWindow1Start = 0x00480000U;
constexpr uintptr_t kRamWindowEnd = 0x004C0000U;
constexpr uintptr_t kRamWindow0Bus = 0x22400000U;
constexpr uintptr_t kRamWindow1Bus = 0x22480000U;

// IPCFGCLKGATE1 bits 20:18: the PWM clock gate.
constexpr uint32_t kPwmGateMask = 0x001C0000U;
constexpr uint32_t kPwmGateShift = 18U;
constexpr uint32_t kPwmGated = 7U;

}  // namespace

extern "C" {

// The result of the clock-model call is dropped, so an unknown module id still returns success.
int32_t SOC_moduleClockEnable(uint32_t moduleId, uint32_t enable)
{
    (void)SOC_rcmEnablePeripheralClock(static_cast<SOC_RcmPeripheralId>(moduleId),
                                       static_cast<SOC_RcmPeripheralClockGate>(enable));
    return SystemP_SUCCESS;
}

int32_t SOC_moduleSetClockFrequency(uint32_t moduleId, uint32_t clkId, uint64_t clkRate)
{
    // The 64-bit rate is cut to its low 32 bits before the divider is worked out.
    return SOC_rcmSetPeripheralClock(static_cast<SOC_RcmPeripheralId>(moduleId),
                                     static_cast<SOC_RcmPeripheralClockSource>(clkId), static_cast<uint32_t>(clkRate));
}

int32_t SOC_clocksEnable(void)
{
    // Returns only once the PLL reports running, so the CPU is not switched to FAST_CLK before
    // that source exists.
    SOC_rcmEnableADPLLClock();
    (void)SOC_rcmSetM4ClockSrc(SOC_rcmM4ClockSrc_FAST_CLK);
    return SystemP_SUCCESS;
}

void SOC_setEpwmTbClk(uint32_t enable)
{
    RGL_app_rcmRegs *rcm = reinterpret_cast<RGL_app_rcmRegs *>(static_cast<uintptr_t>(RGL_APP_RCM_BASE));
    // Writes the same IPCFGCLKGATE1 field as the PWM entry of the clock model: 0 ungates it and 7
    // gates all three bits.
    RGL_REG32_FINS_RAW(&rcm->IPCFGCLKGATE1, kPwmGateMask, kPwmGateShift, (enable != 0U) ? 0U : kPwmGated);
}

// The partition argument is ignored; each domain has a single kick pair.
void SOC_controlModuleUnlockMMR(uint32_t domainId, uint32_t partition)
{
    (void)partition;
    if (domainId < kDomainCount) {
        const SocLockDomain &d = gSocLockDomains[domainId];
        // The two unlock keys are written kick0 first, then kick1.
        HW_WR_REG32_RAW(d.kick0, d.key0);
        HW_WR_REG32_RAW(d.kick1, d.key1);
    }
}

void SOC_controlModuleLockMMR(uint32_t domainId, uint32_t partition)
{
    (void)partition;
    if (domainId < kDomainCount) {
        const SocLockDomain &d = gSocLockDomains[domainId];
        // The lock key goes to both kick registers.
        HW_WR_REG32_RAW(d.kick0, RGL_MMR_LOCK_KEY);
        HW_WR_REG32_RAW(d.kick1, RGL_MMR_LOCK_KEY);
    }
}

// Addresses in the two RAM windows gain the bus prefix by OR, e.g. 0x00401000 becomes 0x22401000
// and 0x00480010 becomes 0x22480010. Any other address is returned unchanged.
uint64_t SOC_virtToPhy(void *virtAddr)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(virtAddr);
    if (addr >= kRamWindow0Start && addr < kRamWindow1Start) {
        return addr | kRamWindow0Bus;
    }
    if (addr >= kRamWindow1Start && addr < kRamWindowEnd) {
        return addr | kRamWindow1Bus;
    }
    return addr;
}

}  // extern "C"
