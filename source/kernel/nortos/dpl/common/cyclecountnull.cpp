// Cycle counter: the device's frame-timer count.
#include <kernel/dpl/CycleCounterP.h>

#include "hw_access.h"

namespace {
constexpr uint32_t kFrameTimerCount = 0x5B000020u;
// Application clock and reset module: BLOCKRESET2, bits 8:6 hold the frame timer in reset.
constexpr uint32_t kRcmBlockReset2 = 0x56040088u;
constexpr uint32_t kFrameTimerReset = 0x000001C0u;
}  // namespace

extern "C" {

uint32_t CycleCounterP_getCount32(void) { return HW_RD_REG32_RAW(kFrameTimerCount); }

void CycleCounterP_reset(void)
{
    const uint32_t value = HW_RD_REG32_RAW(kRcmBlockReset2);
    HW_WR_REG32_RAW(kRcmBlockReset2, value | kFrameTimerReset);
    HW_WR_REG32_RAW(kRcmBlockReset2, value & ~kFrameTimerReset);
}

}  // extern "C"
