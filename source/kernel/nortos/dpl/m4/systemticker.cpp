// SysTick timer driver: the core's 24-bit down-counter on the processor
// clock, presented as an up-counter from the reload value to 0xFFFFFFFF.
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/TimerP.h>

#include "hw_access.h"

namespace {

constexpr uint32_t kCsr = 0xE000E010u;  // control and status
constexpr uint32_t kRvr = 0xE000E014u;  // reload value
constexpr uint32_t kCvr = 0xE000E018u;  // current value

constexpr uint32_t kCsrEnable = 1u << 0;
constexpr uint32_t kCsrTickInt = 1u << 1;
constexpr uint32_t kCsrClkSource = 1u << 2;  // processor clock
constexpr uint32_t kCsrCountFlag = 1u << 16;
constexpr uint32_t kMaxReload = 0x00FFFFFFu;

// One-shot mode: the reload value of the single period, loaded by each start.
// The architecture stops the counter at its next reload while the reload
// register holds 0, so start loads the period and then clears the register:
// the period runs once and the timer interrupts once.
bool gOneshot;
uint32_t gOneshotReload;

}  // namespace

extern "C" {

void SysTickTimerP_Params_init(TimerP_Params *params)
{
    params->inputPreScaler = 1u;
    params->inputClkHz = 200000000u;
    params->periodInUsec = 1000u;
    params->oneshotMode = 0u;
    params->enableOverflowInt = 1u;
}

void SysTickTimerP_setup(const TimerP_Params *params)
{
    DebugP_assert(params->inputClkHz != 0u);
    DebugP_assert(params->periodInUsec != 0u);
    DebugP_assert((1000000u % params->periodInUsec) == 0);

    SysTickTimerP_stop();
    HW_WR_REG32_RAW(kCsr, (params->enableOverflowInt != 0u) ? (kCsrClkSource | kCsrTickInt) : kCsrClkSource);
    const uint64_t cycles = (static_cast<uint64_t>(params->inputClkHz) * params->periodInUsec) / 1000000u;
    // The counter has 24 bits: a longer period would be cut short silently.
    DebugP_assert((cycles >= 1u) && ((cycles - 1u) <= kMaxReload));
    const uint32_t reload = static_cast<uint32_t>(cycles - 1u);
    gOneshot = (params->oneshotMode != 0u);
    gOneshotReload = reload;
    HW_WR_REG32_RAW(kRvr, gOneshot ? 0u : reload);
    HW_WR_REG32_RAW(kCvr, reload);  // any write clears the current value
}

void SysTickTimerP_start(void)
{
    if (!gOneshot) {
        HW_WR_REG32_RAW(kCsr, HW_RD_REG32_RAW(kCsr) | kCsrEnable);
        return;
    }
    HW_WR_REG32_RAW(kRvr, gOneshotReload);
    HW_WR_REG32_RAW(kCvr, 0u);
    HW_WR_REG32_RAW(kCsr, HW_RD_REG32_RAW(kCsr) | kCsrEnable);
    if (gOneshotReload != 0u) {
        // The counter loads the period one clock after the enable.
        while (HW_RD_REG32_RAW(kCvr) == 0u) {
        }
    }
    HW_WR_REG32_RAW(kRvr, 0u);
}

void SysTickTimerP_stop(void) { HW_WR_REG32_RAW(kCsr, HW_RD_REG32_RAW(kCsr) & ~kCsrEnable); }

uint32_t SysTickTimerP_getCount(void) { return ~HW_RD_REG32_RAW(kCvr); }

uint32_t SysTickTimerP_getReloadCount(void) { return gOneshot ? ~gOneshotReload : ~HW_RD_REG32_RAW(kRvr); }

uint32_t SysTickTimerP_isOverflowed(void) { return ((HW_RD_REG32_RAW(kCsr) & kCsrCountFlag) != 0u) ? 1u : 0u; }

}  // extern "C"
