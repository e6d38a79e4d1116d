// The tests' power configuration: the low-power program's thresholds and
// latencies, wake-up by the sleep counter and the UART, all of local RAM
// retained, one pad parked (and one left alone) over LPDS; the LPDS threshold
// is lowered to 3 s so that the tests sleep a few seconds.
#include "power_test.h"

namespace powertest {
uint32_t gResumeHookRuns;
uint32_t gVtorInResumeHook;
void (*gResumeAction)(void);
}  // namespace powertest

extern "C" {

static void resumeHook(void)
{
    powertest::gResumeHookRuns++;
    powertest::gVtorInResumeHook = HW_RD_REG32_RAW(0xE000ED08U);
    if (powertest::gResumeAction != nullptr) {
        powertest::gResumeAction();
    }
}

static const Power_ParkInfo parkedPins[] = {{powertest::kParkedPad, 0U}, {powertest::kParkedPad + 4U, 1U}};

const Power_ConfigV1 Power_config = {
    Power_initPolicy, Power_sleepPolicy, nullptr, resumeHook, false,
    false, true, true, false, false, false,
    POWER_GPIO_WAKEUP_LPDS, 0U, 0U, 0x3FU, false, parkedPins, 2U,
    3000000U, 2000U, 0U, 999999999U, 1500U, 0U, 2000U, 1000U, 0U};

}  // extern "C"
