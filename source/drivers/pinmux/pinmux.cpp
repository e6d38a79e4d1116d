// Pin multiplexing: pad settings written under the pad block's unlock.
#include <drivers/pinmux/pinmux.h>
#include <drivers/soc/soc.h>

#include "hw_access.h"
#include "mmr_lock/rgl_mmr_lock.h"

extern "C" void Pinmux_config(const Pinmux_PerCfg_t *pinmuxCfg, uint32_t domainId)
{
    (void)domainId;
    if (pinmuxCfg == nullptr) {
        return;
    }
    SOC_controlModuleUnlockMMR(SOC_DOMAIN_ID_PADCFG, 0U);
    // Stops at the first entry whose offset is PINMUX_END; a list that starts with it writes no
    // pad but still unlocks and relocks the block.
    for (const Pinmux_PerCfg_t *pad = pinmuxCfg; pad->offset != PINMUX_END; pad++) {
        HW_WR_REG32_RAW(RGL_PADCFG_BASE + pad->offset, pad->settings);
    }
    // Relocked only after the last pad, so every write lands while unlocked.
    SOC_controlModuleLockMMR(SOC_DOMAIN_ID_PADCFG, 0U);
}
