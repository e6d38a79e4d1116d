// Watchdog driver on the simulated windowed watchdog.
#include <vector>

#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <drivers/watchdog/watchdog.h>

#include "hw_access.h"
#include "sim/testing.h"

namespace {

// Base of the watchdog registers, the same as in gWatchdogHwAttrs; the preload and counter
// addresses below are offsets from it.
constexpr uint32_t kWdt = 0x56F7F400u;
constexpr uint32_t kPrld = kWdt + WATCHDOG_RTIDWDPRLD;
constexpr uint32_t kCntr = kWdt + WATCHDOG_RTIDWDCNTR;
constexpr uint32_t kRstWdtResetEn = 0x5A0404C8u;
constexpr uint32_t kBlockReset0 = 0x56040080u;

// Reads the register directly, so a test sees what the driver left in the hardware rather than
// what the driver reports.
inline uint32_t rd(uint32_t addr) { return HW_RD_REG32_RAW(addr); }

sim::Bus &bus() { return sim::Machine::instance().bus(); }

// Counts the error events the watchdog sends to the error-signalling module.
uint32_t gErrorEvents;
// Counts only non-zero values, so the signal returning to zero is not a second event.
void count_error(void *, uint64_t value) { gErrorEvents += value != 0 ? 1u : 0u; }

// 5 MHz matches the input clock in gWatchdogHwAttrs; the expected preload, window boundary and
// expiry times below are all computed from it.
void clock_5mhz()
{
    SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_WDT, SOC_RcmPeripheralClockSource_OSC_CLK, 5000000u);
    SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_WDT, 1u);
}

Watchdog_Params params(uint32_t ms, Watchdog_ResetMode mode, Watchdog_WindowSize window)
{
    Watchdog_Params p;
    Watchdog_paramsInit(&p);
    p.expirationTime = ms;
    p.resetMode = mode;
    p.windowSize = window;
    return p;
}

// Device resets the watchdog requested, and when.
uint32_t gResets;
sim::Time gResetAt;
// Stores the bus time of the latest reset, so the test can measure the expiry from the last
// service.
void on_device_reset(const char *)
{
    gResets++;
    gResetAt = sim::Machine::instance().bus().now();
}

// Advances virtual time with the CPU idle, letting the watchdog count down and raise its events
// meanwhile.
void idle_ms(uint64_t ms) { sim::cpu::idle_until(sim::cpu::now() + sim::milliseconds(ms)); }

}  // namespace

Watchdog_MCB gWatchdogObjects[1];
const Watchdog_HwAttrs gWatchdogHwAttrs[1] = {{0u, kWdt, 5000000u}};
Watchdog_Config gWatchdogConfig[1] = {{&gWatchdogObjects[0], &gWatchdogHwAttrs[0]}};
// One configuration entry, so Watchdog_open accepts only index 0 and refuses index 1.
uint32_t gWatchdogConfigNum = 1u;

SIM_TEST(Watchdog, ParamsDefaults)
{
    Watchdog_Params p;
    Watchdog_paramsInit(&p);
    EXPECT_EQ(p.callbackFxn, nullptr);
    EXPECT_EQ(p.resetMode, Watchdog_RESET_ON);
    EXPECT_EQ(p.debugStallMode, Watchdog_DEBUG_STALL_ON);
    EXPECT_EQ(p.windowSize, Watchdog_WINDOW_100_PERCENT);
    EXPECT_EQ(p.expirationTime, 1000u);
}

SIM_TEST(Watchdog, OpenProgramsPreloadWindowReactionAndStarts)
{
    clock_5mhz();
    Watchdog_Params p = params(3000, Watchdog_RESET_ON, Watchdog_WINDOW_50_PERCENT);
    Watchdog_Handle h = Watchdog_open(0, &p);
    ASSERT_NE(h, nullptr);
    // 3000 ms at 5 MHz is 15,000,000 ticks; 15,000,000 >> 13 is 1831 blocks of 8192, and the
    // preload holds one less, 1830.
    EXPECT_EQ(rd(kPrld), 1830u) << "15000000 ticks";
    EXPECT_EQ(Watchdog_getWindowSize(h), Watchdog_WINDOW_50_PERCENT);
    EXPECT_EQ(rd(kWdt + WATCHDOG_RTIWWDRXNCTRL), 5u);
    EXPECT_EQ(rd(kWdt + WATCHDOG_RTIDWDCTRL), WATCHDOG_ENABLE_KEY);
    EXPECT_EQ(rd(kRstWdtResetEn) & 1u, 1u) << "routed to the warm reset";
    EXPECT_EQ(gWatchdogObjects[0].state, Watchdog_DriverState_OPERATIONAL);
    // The counter starts from 1831 × 8192 − 1 and has already counted down a little, hence a range
    // rather than an exact value.
    EXPECT_GT(rd(kCntr), 1830u * 8192u);
    EXPECT_LE(rd(kCntr), 1831u * 8192u - 1u);
    EXPECT_EQ(Watchdog_open(1, &p), nullptr) << "one instance";
}

SIM_TEST(Watchdog, TooLongExpirationFailsAndLeavesItStopped)
{
    clock_5mhz();
    // 7000 ms is 35,000,000 ticks, 4272 blocks of 8192. Open refuses it and must leave the
    // watchdog disabled, without reset routing and with its counter at zero.
    Watchdog_Params p = params(7000, Watchdog_RESET_ON, Watchdog_WINDOW_100_PERCENT);
    EXPECT_EQ(Watchdog_open(0, &p), nullptr);
    EXPECT_NE(rd(kWdt + WATCHDOG_RTIDWDCTRL), WATCHDOG_ENABLE_KEY);
    EXPECT_EQ(rd(kRstWdtResetEn) & 1u, 0u);
    EXPECT_EQ(rd(kCntr), 0u);
}

SIM_TEST(Watchdog, ShortExpirationLeavesThePreloadField)
{
    clock_5mhz();
    const uint32_t before = rd(kPrld);
    // 1 ms is 5000 ticks, less than one 8192 block, so the preload field keeps its earlier value.
    Watchdog_Params p = params(1, Watchdog_RESET_OFF, Watchdog_WINDOW_100_PERCENT);
    ASSERT_NE(Watchdog_open(0, &p), nullptr);
    EXPECT_EQ(rd(kPrld), before) << "5000 ticks: preload not written";
    EXPECT_EQ(rd(kRstWdtResetEn) & 1u, 0u) << "RESET_OFF skips the warm-reset routing";
    EXPECT_EQ(rd(kWdt + WATCHDOG_RTIWWDRXNCTRL), 10u);
}

SIM_TEST(Watchdog, HeldBlockResetIsReleasedBeforeTheStart)
{
    clock_5mhz();
    // Sets these block-reset bits so the test can see open clear them before it starts the
    // watchdog.
    HW_WR_REG32_RAW(kBlockReset0, rd(kBlockReset0) | 0x00E00000u);
    Watchdog_Params p = params(3000, Watchdog_RESET_OFF, Watchdog_WINDOW_100_PERCENT);
    ASSERT_NE(Watchdog_open(0, &p), nullptr);
    EXPECT_EQ(rd(kBlockReset0) & 0x00E00000u, 0u);
    EXPECT_EQ(rd(kWdt + WATCHDOG_RTIDWDCTRL), WATCHDOG_ENABLE_KEY) << "the watchdog runs";
}

SIM_TEST(Watchdog, WindowClosedUntilTheCounterReachesTheBoundary)
{
    clock_5mhz();
    bus().signal("esm.group1.2").watch(count_error, nullptr);
    gErrorEvents = 0;
    Watchdog_Params p = params(3000, Watchdog_RESET_OFF, Watchdog_WINDOW_50_PERCENT);
    Watchdog_Handle h = Watchdog_open(0, &p);
    ASSERT_NE(h, nullptr);
    // The 50 % window opens when the counter reaches half its start value: (1831 × 8192 − 1) >> 1
    // = 7,499,775, reached after about 1500 ms at 5 MHz. So the window is still closed at 1400 ms
    // and open at 1600 ms.
    const uint32_t boundary = (1830u * 8192u + 8191u) >> 1;
    EXPECT_TRUE(Watchdog_isClosedWindow(h));
    idle_ms(1400);
    EXPECT_TRUE(Watchdog_isClosedWindow(h));
    EXPECT_GT(rd(kCntr), boundary);
    idle_ms(200);
    EXPECT_LE(rd(kCntr), boundary);
    EXPECT_FALSE(Watchdog_isClosedWindow(h));
    Watchdog_clear(h);
    EXPECT_EQ(gWatchdogObjects[0].watchdogCleared, 1u);
    EXPECT_GT(rd(kCntr), boundary) << "reloaded";
    EXPECT_EQ(gErrorEvents, 0u);

    // A service inside the closed window is a violation: one error event.
    Watchdog_clear(h);
    EXPECT_EQ(gErrorEvents, 1u);
}

SIM_TEST(Watchdog, ErrorModeExpiryRepeatsEveryPeriod)
{
    clock_5mhz();
    bus().signal("esm.group1.2").watch(count_error, nullptr);
    gErrorEvents = 0;
    Watchdog_Params p = params(3000, Watchdog_RESET_OFF, Watchdog_WINDOW_100_PERCENT);
    Watchdog_Handle h = Watchdog_open(0, &p);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(Watchdog_isClosedWindow(h)) << "100 % window is always open";
    // 2990 ms is just under the 1831 × 8192-tick period of about 2999.91 ms, so no event yet; the
    // 20 ms further on passes it.
    idle_ms(2990);
    EXPECT_EQ(gErrorEvents, 0u);
    Watchdog_clear(h);
    idle_ms(2990);
    EXPECT_EQ(gErrorEvents, 0u) << "the service restarted the period";
    idle_ms(20);
    EXPECT_EQ(gErrorEvents, 1u);
    EXPECT_NE(rd(kWdt + WATCHDOG_RTIWDSTATUS), 0u);
    // Clears the status; the watchdog is not serviced again, so it expires once more each period.
    HW_WR_REG32_RAW(kWdt + WATCHDOG_RTIWDSTATUS, 0xFFu);
    EXPECT_EQ(rd(kWdt + WATCHDOG_RTIWDSTATUS), 0u);
    idle_ms(3000);
    EXPECT_EQ(gErrorEvents, 2u);
    Watchdog_close(h);
    idle_ms(3000);
    EXPECT_EQ(gErrorEvents, 3u) << "close does not stop it";
}

SIM_TEST(Watchdog, ResetModeExpiryResetsTheDeviceOnlyWhenRouted)
{
    clock_5mhz();
    sim::Machine::instance().set_device_reset_handler(on_device_reset);
    gResets = 0;
    Watchdog_Params p = params(3000, Watchdog_RESET_ON, Watchdog_WINDOW_100_PERCENT);
    Watchdog_Handle h = Watchdog_open(0, &p);
    ASSERT_NE(h, nullptr);
    idle_ms(1000);
    Watchdog_clear(h);
    const sim::Time serviced = sim::cpu::now();
    // The service at 1000 ms restarts the count, so the reset must come one full period after it,
    // not after the open.
    idle_ms(2990);
    EXPECT_EQ(gResets, 0u);
    idle_ms(20);
    ASSERT_EQ(gResets, 1u);
    // 1831 x 8192 clocks of 5 MHz after the service.
    EXPECT_NEAR(static_cast<double>(gResetAt - serviced) / 1e9, 2999.9104, 0.01);

    // Without the warm-reset routing the expiry only sets the status.
    HW_WR_REG32_RAW(kRstWdtResetEn, 0u);
    // Clears the earlier expiry, so the status check below sees only the new one.
    HW_WR_REG32_RAW(kWdt + WATCHDOG_RTIWDSTATUS, 0xFFu);
    Watchdog_clear(h);
    // 3100 ms covers one full period after the service.
    idle_ms(3100);
    EXPECT_EQ(gResets, 1u);
    EXPECT_NE(rd(kWdt + WATCHDOG_RTIWDSTATUS), 0u);
    // Removes the handler, so later tests do not update gResets.
    sim::Machine::instance().set_device_reset_handler(nullptr);
}
