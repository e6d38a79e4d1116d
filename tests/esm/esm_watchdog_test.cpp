// The watchdog in interrupt mode through the error-signalling module: each
// expiry runs the notifier as the non-maskable interrupt.
#include <drivers/esm/esm.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <drivers/watchdog/watchdog.h>
#include <kernel/dpl/HwiP.h>

#include "sim/testing.h"

Watchdog_MCB gWatchdogObjects[1];
const Watchdog_HwAttrs gWatchdogHwAttrs[1] = {{0u, 0x56F7F400u, 5000000u}};
Watchdog_Config gWatchdogConfig[1] = {{&gWatchdogObjects[0], &gWatchdogHwAttrs[0]}};
uint32_t gWatchdogConfigNum = 1u;

namespace {

Watchdog_Handle gWdt;
uint32_t gEvents;

// Services the watchdog for the first nine events, as wdoginterrupt does.
void on_watchdog_event(void *)
{
    gEvents++;
    if (gEvents <= 9u) {
        Watchdog_clear(gWdt);
    }
}

// Lets time pass in 10 ms steps: an idle step takes no exception, so the
// non-maskable interrupt is taken between the steps.
void idle_ms(uint64_t ms)
{
    const sim::Time end = sim::cpu::now() + sim::milliseconds(ms);
    while (sim::cpu::now() < end) {
        const sim::Time step = sim::cpu::now() + sim::milliseconds(10);
        sim::cpu::idle_until(step < end ? step : end);
    }
}

}  // namespace

SIM_TEST(EsmWatchdog, EveryExpiryReachesTheNotifier)
{
    HwiP_init();
    HwiP_enable();
    SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_WDT, SOC_RcmPeripheralClockSource_OSC_CLK, 5000000u);
    SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_WDT, 1u);
    ESM_Handle esm = ESM_open(0, nullptr);
    ASSERT_NE(esm, nullptr);
    ESM_NotifyParams n = {1u, 2u, 1u, 1u, nullptr, on_watchdog_event};
    int32_t err = 0;
    ASSERT_EQ(ESM_registerNotifier(esm, &n, &err), 0);
    Watchdog_Params p;
    Watchdog_paramsInit(&p);
    p.resetMode = Watchdog_RESET_OFF;
    p.expirationTime = 3000u;
    gEvents = 0;
    gWdt = Watchdog_open(0, &p);
    ASSERT_NE(gWdt, nullptr);

    idle_ms(2990);
    EXPECT_EQ(gEvents, 0u);
    idle_ms(20);
    EXPECT_EQ(gEvents, 1u) << "first expiry after 3 s";
    EXPECT_EQ(gWatchdogObjects[0].watchdogCleared, 1u);
    idle_ms(30000);
    EXPECT_EQ(gEvents, 11u) << "one event every 3 s, serviced or not";
    EXPECT_EQ(gWatchdogObjects[0].watchdogCleared, 9u) << "serviced up to the ninth";

    // Deregistered, the error no longer interrupts.
    ASSERT_EQ(ESM_deregisterNotifier(esm, 0, &err), 0);
    ESM_close(esm);
    idle_ms(6000);
    EXPECT_EQ(gEvents, 11u);
}
