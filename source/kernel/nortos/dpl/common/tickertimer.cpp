// RTI timer driver: counter block 0 of the device's real-time-interrupt
// timer and its compare-0 interrupt, one interrupt per period.
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/TimerP.h>

#include "hw_access.h"

namespace {

// Register offsets from the instance base.
constexpr uint32_t kGctrl = 0x00u;        // global control
constexpr uint32_t kCompctrl = 0x0Cu;     // compare control
constexpr uint32_t kFrc0 = 0x10u;         // free-running counter 0
constexpr uint32_t kUc0 = 0x14u;          // up-counter 0 (prescale counter)
constexpr uint32_t kCpuc0 = 0x18u;        // compare-up counter 0
constexpr uint32_t kComp0 = 0x50u;        // compare 0
constexpr uint32_t kUdcp0 = 0x54u;        // update compare 0
constexpr uint32_t kSetIntEna = 0x80u;    // set interrupt enable
constexpr uint32_t kClearIntEna = 0x84u;  // clear interrupt enable
constexpr uint32_t kIntFlag = 0x88u;      // interrupt flags

constexpr uint32_t kGctrlCnt0En = 1u << 0;
constexpr uint32_t kIntComp0 = 1u << 0;

}  // namespace

extern "C" {

void TimerP_Params_init(TimerP_Params *params)
{
    // Setup asserts a prescaler of 1. With these defaults, 100 MHz and 1000 us, one period is
    // 100000 input cycles.
    params->inputPreScaler = 1u;
    params->inputClkHz = 100000000u;
    params->periodInUsec = 1000u;
    params->oneshotMode = 0u;
    params->enableOverflowInt = 1u;
}

void TimerP_setup(uint32_t baseAddr, const TimerP_Params *params)
{
    DebugP_assert(baseAddr!=0);
    DebugP_assert(params->inputPreScaler == 1);
    DebugP_assert(params->inputClkHz != 0);
    DebugP_assert(params->periodInUsec != 0);

    // The counter is stopped and its flag cleared before it is reprogrammed. Both counters then
    // start from 0, so the first period is a whole one.
    TimerP_stop(baseAddr);
    TimerP_clearOverflowInt(baseAddr);
    HW_WR_REG32_RAW(baseAddr + kUc0, 0u);
    HW_WR_REG32_RAW(baseAddr + kFrc0, 0u);
    // The product is taken in 64 bits because 100000000 times 1000 would overflow 32 bits. The
    // compare-up register gets cycles minus 1, which is 99999 for the defaults.
    const uint64_t cycles = (static_cast<uint64_t>(params->inputClkHz) * params->periodInUsec) / 1000000u;
    HW_WR_REG32_RAW(baseAddr + kCpuc0, static_cast<uint32_t>(cycles - 1u));
    HW_WR_REG32_RAW(baseAddr + kComp0, 1u);
    HW_WR_REG32_RAW(baseAddr + kUdcp0, 1u);
    HW_WR_REG32_RAW(baseAddr + kCompctrl, 0u);
    if (params->enableOverflowInt != 0u) {
        HW_WR_REG32_RAW(baseAddr + kSetIntEna, kIntComp0);
    } else {
        HW_WR_REG32_RAW(baseAddr + kClearIntEna, kIntComp0);
    }
}

void TimerP_start(uint32_t baseAddr)
{
    // The read-modify-write keeps the other bits of global control. Only counter 0 is started
    // here, or stopped in TimerP_stop.
    HW_WR_REG32_RAW(baseAddr + kGctrl, HW_RD_REG32_RAW(baseAddr + kGctrl) | kGctrlCnt0En);
}

void TimerP_stop(uint32_t baseAddr)
{
    HW_WR_REG32_RAW(baseAddr + kGctrl, HW_RD_REG32_RAW(baseAddr + kGctrl) & ~kGctrlCnt0En);
}

void TimerP_clearOverflowInt(uint32_t baseAddr) { HW_WR_REG32_RAW(baseAddr + kIntFlag, kIntComp0); }

// Returns 1 when the compare-0 flag is set, else 0.
uint32_t TimerP_isOverflowed(uint32_t baseAddr) { return HW_RD_REG32_RAW(baseAddr + kIntFlag) & kIntComp0; }

uint32_t TimerP_getCount(uint32_t baseAddr)
{
    (void)HW_RD_REG32_RAW(baseAddr + kFrc0);  // latches up-counter 0
    // Maps the prescale count onto an up-count that ends at 0xFFFFFFFE. With compare-up 99999, an
    // up-counter 0 of 0 gives 0xFFFE795F, which equals TimerP_getReloadCount, and 99999 gives
    // 0xFFFFFFFE.
    return HW_RD_REG32_RAW(baseAddr + kUc0) - HW_RD_REG32_RAW(baseAddr + kCpuc0) - 2u;
}

uint32_t TimerP_getReloadCount(uint32_t baseAddr) { return 0xFFFFFFFEu - HW_RD_REG32_RAW(baseAddr + kCpuc0); }

}  // extern "C"
