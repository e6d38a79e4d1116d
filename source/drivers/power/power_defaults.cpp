// What a program that does not configure the power driver gets: a
// configuration that keeps the policy off (no deep sleep, no idle), and an
// idle wake-up hook that does nothing. A program that configures the driver
// defines its own Power_config (and hooks), which take the place of these.
#include <drivers/power/power.h>

extern "C" {

__attribute__((weak)) extern const Power_ConfigV1 Power_config = {
    nullptr, nullptr, nullptr, nullptr, false,
    false, false, false, false, false, false,
    POWER_GPIO_WAKEUP_LPDS, 0U, 0U, 0U, false, nullptr, 0U,
    0xFFFFFFFFU, 0U, 0U, 0xFFFFFFFFU, 0U, 0U, 0xFFFFFFFFU, 0U, 0U};

__attribute__((weak)) int_fast16_t power_idleresumehook(uint_fast16_t eventType, uintptr_t eventArg,
                                                        uintptr_t clientArg)
{
    (void)eventType;
    (void)eventArg;
    (void)clientArg;
    return 0;
}

}  // extern "C"
