/* Peripheral clocks and pads. */
#include "config.h"

/* This sentinel ends each table. The CONFIG_ lists end in a comma, so the sentinel entry is
   appended directly after them. */
#define SOC_MODULES_END (0xFFFFFFFFU)

uint32_t gSocModules[] = {CONFIG_SOC_MODULES SOC_MODULES_END};

SOC_ModuleClockFrequency gSocModulesClockFrequency[] = {
    CONFIG_SOC_CLOCK_RATES{SOC_MODULES_END, SOC_MODULES_END, SOC_MODULES_END},
};

Pinmux_PerCfg_t gPinMuxMainDomainCfg[] = {
    CONFIG_PADS{PINMUX_END, PINMUX_END},
};

void Module_clockEnable(void)
{
    /* The SoC clocks are enabled before any module is ungated. The loop stops at the sentinel, so
       an empty CONFIG_SOC_MODULES ungates nothing. */
    DebugP_assertNoLog(SOC_clocksEnable() == SystemP_SUCCESS);
    for (uint32_t i = 0U; gSocModules[i] != SOC_MODULES_END; i++) {
        DebugP_assertNoLog(SOC_moduleClockEnable(gSocModules[i], 0U) == SystemP_SUCCESS);
    }
}

void Module_clockDisable(void)
{
    for (uint32_t i = 0U; gSocModules[i] != SOC_MODULES_END; i++) {
        /* This is the same call as in Module_clockEnable with the second argument 1U instead of
           0U. */
        DebugP_assertNoLog(SOC_moduleClockEnable(gSocModules[i], 1U) == SystemP_SUCCESS);
    }
}

void Module_clockSetFrequency(void)
{
    /* The loop ends at the entry whose moduleId is the sentinel. */
    for (uint32_t i = 0U; gSocModulesClockFrequency[i].moduleId != SOC_MODULES_END; i++) {
        DebugP_assertNoLog(SOC_moduleSetClockFrequency(gSocModulesClockFrequency[i].moduleId,
                                                       gSocModulesClockFrequency[i].clkId,
                                                       gSocModulesClockFrequency[i].clkRate) == SystemP_SUCCESS);
    }
}

void PowerClock_init(void)
{
    /* Modules are ungated before their clock rates are set. */
    Module_clockEnable();
    Module_clockSetFrequency();
}

void PowerClock_deinit(void) { Module_clockDisable(); }

void Pinmux_init(void) { Pinmux_config(gPinMuxMainDomainCfg, 0U); }
