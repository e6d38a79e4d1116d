// The PWM driver through the simulated module, and the module's time base,
// outputs and interrupt as the output observer sees them.
#include <vector>

#include <drivers/epwm/epwm.h>
#include <drivers/soc/soc.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/models/epwm.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kBase = EPWM_BASE_ADDR;
constexpr uint32_t kIntNum = 16u + sim::epwm::kLine;  // exception 64

sim::Bus &bus() { return sim::Machine::instance().bus(); }
// rd and wr are raw 16-bit accesses at an offset from the module base, the same width the driver's
// registers use.
uint16_t rd(uint32_t offset) { return HW_RD_REG16_RAW(kBase + offset); }
void wr(uint32_t offset, uint16_t value) { HW_WR_REG16_RAW(kBase + offset, value); }

// Writes to the module while it exists.
class Writes {
public:
    // The log lives exactly as long as the object, so its scope marks the calls being watched.
    Writes() { bus().set_access_log(&log_); }
    ~Writes() { bus().set_access_log(nullptr); }
    // Copying is disabled so that exactly one destructor clears the bus's log pointer.
    Writes(const Writes &) = delete;
    Writes &operator=(const Writes &) = delete;
    size_t count() const
    {
        size_t n = 0;
        for (const sim::Access &a : log_) {
            // The subtraction is unsigned, so addresses below kBase wrap to large values; one
            // comparison therefore rejects writes on either side of the module.
            n += (a.is_write && a.addr - kBase < sim::epwm::kSize) ? 1u : 0u;
        }
        return n;
    }

private:
    std::vector<sim::Access> log_;
};

// The example programs' 1 kHz set-up of output A: 20 MHz time base from
// 80 MHz, up and down counting, both compares at 7500, high from compare A
// counting up to compare A counting down, interrupt at counter zero.
void configure1kHz(uint32_t cmp)
{
    EPWM_tbTimebaseClkCfg(kBase, 20000000u, 80000000u);
    EPWM_tbPwmFreqCfg(kBase, 20000000u, 1000u, EPWM_TB_COUNTER_DIR_UP_DOWN, 0u);
    EPWM_tbSyncDisable(kBase);
    EPWM_tbSetSyncOutMode(kBase, 0u);
    EPWM_tbSetEmulationMode(kBase, 2u);
    // A return of 1 means the compare was accepted; CompareFieldsAndUnknownCompare shows 0 for an
    // unknown compare.
    EXPECT_EQ(EPWM_counterComparatorCfg(kBase, EPWM_CC_CMP_A, cmp, 0u, 0u, 1u), 1u);
    EXPECT_EQ(EPWM_counterComparatorCfg(kBase, EPWM_CC_CMP_B, cmp, 0u, 0u, 1u), 1u);
    // Element i lands in bits 2i to 2i+1 of the action register, as
    // ActionsTripZonesAndRefusedOutputs reads back.
    const EPWM_AqActionCfg aq = {0u, 0u, 2u, 1u, 2u, 1u};
    EPWM_aqActionOnOutputCfg(kBase, EPWM_OUTPUT_CH_A, &aq);
    EPWM_deadbandBypass(kBase);
    EPWM_chopperEnable(kBase, 0u);
    EPWM_tzTripEventDisable(kBase, 0u, 0u);
    EPWM_tzTripEventDisable(kBase, 1u, 0u);
    EPWM_etIntrCfg(kBase, EPWM_ET_INTR_EVT_CNT_EQ_ZRO, 1u);
    EPWM_etIntrEnable(kBase);
}

// volatile because periodIsr changes it while the test loops on it across Cpu_wfi.
volatile uint32_t gIsrCount;

void periodIsr(void *)
{
    // Only bit 0 of the status counts as a period event. Clearing it lets the next counter-zero
    // event set it again.
    if ((EPWM_etIntrStatus(kBase) & 1u) != 0u) {
        gIsrCount = gIsrCount + 1u;
        EPWM_etIntrClear(kBase);
    }
}

// Until this selector is written the module sets its flag but no interrupt reaches the CPU, as
// PeriodInterruptOnlyWhenRouted checks.
void routeInterrupt() { HW_WR_REG32_RAW(sim::epwm::kIrqReqSelAddr, 2u << 6); }

}  // namespace

SIM_TEST(EpwmDriver, TimeBaseDividerCodes)
{
    struct Case {
        uint32_t moduleClk;
        uint32_t tbClk;
        uint32_t first;
        uint32_t second;
    };
    // The divider splits into a field in bits 7–9 and another in bits 10–12; e.g. 80 MHz / 20 MHz
    // = divide by 4 reads back as 2 and 0. A divider beyond the largest codes keeps 7 and 7.
    const Case cases[] = {
        {80000000u, 20000000u, 2u, 0u},  // div 4
        {160000000u, 5000000u, 7u, 1u},  // div 32
        {80000000u, 80000000u, 0u, 0u},  // div 1
        {80000000u, 0u, 0u, 0u},         // no time-base clock
        {160000000u, 1000000u, 7u, 3u},  // div 160: (80 / 7) = 11 halves 3 times
        {160000000u, 40000u, 7u, 7u},    // div 4000: beyond the largest divider, which it keeps
        {160000000u, 1000u, 7u, 7u},     // div 160000
    };
    for (const Case &c : cases) {
        // Starting from all ones lets the check at the end of the loop prove that only the two
        // divider fields are written.
        wr(EPWM_TIME_BASE_CONTROL, 0xFFFFu);
        EPWM_tbTimebaseClkCfg(kBase, c.tbClk, c.moduleClk);
        const uint16_t v = rd(EPWM_TIME_BASE_CONTROL);
        EXPECT_EQ((v >> 7) & 7u, c.first) << c.moduleClk << "/" << c.tbClk;
        EXPECT_EQ((v >> 10) & 7u, c.second) << c.moduleClk << "/" << c.tbClk;
        EXPECT_EQ(v & 0xE07Fu, 0xE07Fu) << "other bits kept";
    }
}

SIM_TEST(EpwmDriver, PeriodAndCountingMode)
{
    wr(EPWM_TIME_BASE_CONTROL, 0x000Fu);
    // Up-down counting runs up and back down within one period, so 20 MHz / 1 kHz / 2 = 10000. Up
    // counting uses 20000 - 1 = 19999.
    EPWM_tbPwmFreqCfg(kBase, 20000000u, 1000u, EPWM_TB_COUNTER_DIR_UP_DOWN, 0u);
    EXPECT_EQ(rd(EPWM_TIME_BASE_PERIOD), 10000u);
    EXPECT_EQ(rd(EPWM_TIME_BASE_CONTROL), 0x0002u) << "mode 2, phase load and period shadow cleared";
    // Passing 1 as the last argument leaves bit 3 set and up counting leaves the low bits clear,
    // giving 0x0008.
    EPWM_tbPwmFreqCfg(kBase, 20000000u, 1000u, EPWM_TB_COUNTER_DIR_UP, 1u);
    EXPECT_EQ(rd(EPWM_TIME_BASE_PERIOD), 19999u);
    EXPECT_EQ(rd(EPWM_TIME_BASE_CONTROL), 0x0008u);

    // Periods the 16-bit register cannot hold give the nearest it can.
    const struct {
        uint32_t tbClk;
        uint32_t pwmFreq;
        uint32_t dir;
        uint32_t period;
    } limits[] = {
        {20000000u, 100u, EPWM_TB_COUNTER_DIR_UP, 0xFFFFu},       // 200000 clocks
        {20000000u, 100u, EPWM_TB_COUNTER_DIR_UP_DOWN, 0xFFFFu},  // 100000 each way
        {20000000u, 305u, EPWM_TB_COUNTER_DIR_UP, 0xFFFFu},       // 65573 clocks
        {1000u, 2000u, EPWM_TB_COUNTER_DIR_UP, 0u},               // faster than the clock
        {20000000u, 0u, EPWM_TB_COUNTER_DIR_UP, 0u},              // no frequency
    };
    for (const auto &c : limits) {
        // Preloading 0x1234 shows that even the zero results are written, not skipped. For
        // example, 20 MHz / 305 Hz = 65573 clocks, which is over 0xFFFF, so it is clamped to
        // 0xFFFF.
        wr(EPWM_TIME_BASE_PERIOD, 0x1234u);
        EPWM_tbPwmFreqCfg(kBase, c.tbClk, c.pwmFreq, c.dir, 0u);
        EXPECT_EQ(rd(EPWM_TIME_BASE_PERIOD), c.period) << c.tbClk << "/" << c.pwmFreq << " mode " << c.dir;
    }
}

SIM_TEST(EpwmDriver, FieldWriters)
{
    wr(EPWM_TIME_BASE_CONTROL, 0x0004u);
    EPWM_tbSyncDisable(kBase);
    EPWM_tbSetSyncOutMode(kBase, 3u);
    EPWM_tbSetEmulationMode(kBase, 2u);
    // From 0x0004: clearing bit 2, the sync-out mode 3 at bits 4–5 (0x30) and the emulation mode 2
    // at bits 14–15 (0x8000) give 0x8030.
    EXPECT_EQ(rd(EPWM_TIME_BASE_CONTROL), 0x8030u);

    wr(EPWM_DEAD_BAND_CONTROL, 0x0007u);
    EPWM_deadbandBypass(kBase);
    EXPECT_EQ(rd(EPWM_DEAD_BAND_CONTROL), 0x0004u);
    EPWM_chopperEnable(kBase, 1u);
    EXPECT_EQ(rd(EPWM_CHOPPER_CONTROL), 1u);
    EPWM_chopperEnable(kBase, 2u);
    EXPECT_EQ(rd(EPWM_CHOPPER_CONTROL), 0u);

    EPWM_etIntrCfg(kBase, 1u, 3u);
    EPWM_etIntrEnable(kBase);
    // Source 1 in the low bits plus the enable bit 3 gives 0x0009; disabling clears only bit 3.
    EXPECT_EQ(rd(EPWM_EVENT_SELECT), 0x0009u);
    EXPECT_EQ(rd(EPWM_EVENT_PRESCALE), 3u);
    EPWM_etIntrDisable(kBase);
    EXPECT_EQ(rd(EPWM_EVENT_SELECT), 0x0001u);
    EXPECT_EQ(EPWM_etIntrStatus(kBase), 0u);
}

SIM_TEST(EpwmDriver, CompareFieldsAndUnknownCompare)
{
    wr(EPWM_COMPARE_CONTROL, 0x0053u);
    EXPECT_EQ(EPWM_counterComparatorCfg(kBase, EPWM_CC_CMP_A, 7500u, 0u, 2u, 0u), 1u);
    EXPECT_EQ(rd(EPWM_COMPARE_CONTROL), 0x0042u);
    EXPECT_EQ(rd(EPWM_COMPARE_A), 7500u);
    EXPECT_EQ(EPWM_counterComparatorCfg(kBase, EPWM_CC_CMP_B, 100u, 1u, 1u, 0u), 1u);
    EXPECT_EQ(rd(EPWM_COMPARE_CONTROL), 0x0046u);
    EXPECT_EQ(rd(EPWM_COMPARE_B), 100u);

    Writes log;
    // An unknown compare returns 0 before any register write, which the Writes log confirms.
    EXPECT_EQ(EPWM_counterComparatorCfg(kBase, 2u, 5u, 0u, 0u, 1u), 0u);
    EXPECT_EQ(log.count(), 0u);
}

SIM_TEST(EpwmDriver, ActionsTripZonesAndRefusedOutputs)
{
    wr(EPWM_ACTION_A, 0xA000u);
    const EPWM_AqActionCfg aq = {1u, 2u, 3u, 0u, 1u, 2u};
    EPWM_aqActionOnOutputCfg(kBase, EPWM_OUTPUT_CH_A, &aq);
    EXPECT_EQ(rd(EPWM_ACTION_A), 0xA000u | 0x0000u | (1u) | (2u << 2) | (3u << 4) | (1u << 8) | (2u << 10));
    EPWM_aqActionOnOutputCfg(kBase, EPWM_OUTPUT_CH_B, &aq);
    EXPECT_EQ(rd(EPWM_ACTION_B), 0x0000u | (1u) | (2u << 2) | (3u << 4) | (1u << 8) | (2u << 10));
    {
        Writes log;
        // A refused output and a null action set both return without touching the module.
        EPWM_aqActionOnOutputCfg(kBase, 2u, &aq);
        EPWM_aqActionOnOutputCfg(kBase, EPWM_OUTPUT_CH_A, nullptr);
        EXPECT_EQ(log.count(), 0u);
    }

    wr(EPWM_TRIP_ZONE_SELECT, 0xFFFFu);
    // With type 0, zone n clears bit 8 + n (zone 2 clears bit 10, giving 0xFBFF); with type 1,
    // zone n clears bit n (zone 3 gives 0xFBF7).
    EPWM_tzTripEventDisable(kBase, 0u, 2u);
    EXPECT_EQ(rd(EPWM_TRIP_ZONE_SELECT), 0xFBFFu);
    EPWM_tzTripEventDisable(kBase, 1u, 3u);
    EXPECT_EQ(rd(EPWM_TRIP_ZONE_SELECT), 0xFBF7u);
    EPWM_tzTripEventDisable(kBase, 1u, 9u);
    EPWM_tzTripEventDisable(kBase, 0u, 40u);
    EPWM_tzTripEventDisable(kBase, 2u, 0u);
    EXPECT_EQ(rd(EPWM_TRIP_ZONE_SELECT), 0xFBF7u) << "nothing else changes";
}

SIM_TEST(EpwmModel, OneKilohertzAtAQuarterDuty)
{
    // The time base counts only while this clock is enabled; StandsStillWhileItsClockIsGated shows
    // the gated case.
    SOC_setEpwmTbClk(1u);
    configure1kHz(7500u);
    const sim::Time start = bus().now();
    sim::cpu::idle_until(start + sim::milliseconds(20));
    const sim::epwm::Waveform w =
        sim::epwm::measure(0, start + sim::milliseconds(5), start + sim::milliseconds(15));
    EXPECT_EQ(w.rising_edges, 10u);
    // 10 periods of 1 ms, each high for 2 x 2500 clocks of 20 MHz (250 us).
    EXPECT_NEAR(static_cast<double>(w.high), static_cast<double>(sim::microseconds(2500)),
                static_cast<double>(sim::microseconds(1)));
    EXPECT_TRUE(sim::epwm::history(1).empty()) << "output B has no actions";

    // Output A follows both compares: A at 5000 with B at 7500 gives high from
    // 5000 up to 7500 down (375 us of each period), both at 5000 half duty.
    EXPECT_EQ(EPWM_counterComparatorCfg(kBase, EPWM_CC_CMP_A, 5000u, 0u, 0u, 1u), 1u);
    // Waiting 3 ms lets the new compare take effect before the measurement; 4 periods of 375 us
    // give 1500 us.
    sim::cpu::idle_until(bus().now() + sim::milliseconds(3));
    const sim::Time mixed = bus().now();
    sim::cpu::idle_until(mixed + sim::milliseconds(5));
    EXPECT_NEAR(static_cast<double>(sim::epwm::measure(0, mixed, mixed + sim::milliseconds(4)).high),
                static_cast<double>(sim::microseconds(1500)), static_cast<double>(sim::microseconds(1)));
    EXPECT_EQ(EPWM_counterComparatorCfg(kBase, EPWM_CC_CMP_B, 5000u, 0u, 0u, 1u), 1u);
    const sim::Time later = bus().now();
    sim::cpu::idle_until(later + sim::milliseconds(10));
    const sim::epwm::Waveform half =
        sim::epwm::measure(0, later + sim::milliseconds(2), later + sim::milliseconds(8));
    // Both compares at 5000 keep the output high for 500 us per period, so 6 periods give 3000 us.
    EXPECT_NEAR(static_cast<double>(half.high), static_cast<double>(sim::microseconds(3000)),
                static_cast<double>(sim::microseconds(1)));
}

SIM_TEST(EpwmModel, StandsStillWhileItsClockIsGated)
{
    SOC_setEpwmTbClk(0u);
    configure1kHz(7500u);
    sim::cpu::idle_until(bus().now() + sim::milliseconds(5));
    EXPECT_TRUE(sim::epwm::history(0).empty());
    EXPECT_EQ(EPWM_etIntrStatus(kBase), 0u);
    SOC_setEpwmTbClk(1u);
    sim::cpu::idle_until(bus().now() + sim::milliseconds(5));
    EXPECT_FALSE(sim::epwm::history(0).empty());
    EXPECT_EQ(EPWM_etIntrStatus(kBase), 1u);
}

SIM_TEST(EpwmModel, PeriodInterruptOnlyWhenRouted)
{
    gIsrCount = 0;
    HwiP_init();
    HwiP_enable();
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = kIntNum;
    params.callback = periodIsr;
    // Pulse mode together with clearing the flag in periodIsr lets every period's event be taken
    // again.
    params.isPulse = 1;
    HwiP_Object hwi;
    ASSERT_EQ(HwiP_construct(&hwi, &params), 0);
    SOC_setEpwmTbClk(1u);
    configure1kHz(7500u);

    sim::cpu::idle_until(bus().now() + sim::microseconds(2500));
    EXPECT_EQ(gIsrCount, 0u) << "not routed";
    EXPECT_EQ(sim::epwm::interrupts(), 0u);
    // The event flag is set even though the interrupt is not routed; clearing it keeps it from
    // being delivered once routing is enabled.
    EXPECT_EQ(EPWM_etIntrStatus(kBase), 1u) << "the flag is set all the same";
    EPWM_etIntrClear(kBase);
    EXPECT_EQ(EPWM_etIntrStatus(kBase), 0u);

    routeInterrupt();
    const sim::Time start = bus().now();
    while (gIsrCount < 10u) {
        // Each wait for an interrupt advances virtual time to the next delivery, so took measures
        // ten periods.
        Cpu_wfi();
    }
    const sim::Time took = bus().now() - start;
    EXPECT_GT(took, sim::microseconds(9000));
    EXPECT_LT(took, sim::microseconds(10100)) << "one per 1 ms period";
    EXPECT_EQ(sim::epwm::interrupts(), 10u);
    HwiP_destruct(&hwi);
}

SIM_TEST(EpwmModel, PrescaleAndSourceSelectTheEvents)
{
    struct Case {
        uint32_t source;
        uint32_t prescale;
        uint32_t flagsIn10ms;  // flags set (and cleared at once) in 10 periods
    };
    const Case cases[] = {
        {EPWM_ET_INTR_EVT_CNT_EQ_ZRO, 1u, 10u},
        {EPWM_ET_INTR_EVT_CNT_EQ_ZRO, 2u, 5u},
        {EPWM_ET_INTR_EVT_CNT_EQ_PRD, 1u, 10u},
        {3u, 1u, 20u},  // zero or period
        {EPWM_ET_INTR_EVT_CNT_EQ_ZRO, 0u, 0u},
    };
    SOC_setEpwmTbClk(1u);
    for (const Case &c : cases) {
        // Rerunning the full set-up for each case puts source and prescale back before this case's
        // values are applied.
        configure1kHz(7500u);
        EPWM_etIntrCfg(kBase, c.source, c.prescale);
        EPWM_etIntrClear(kBase);
        // Restart the counter so each case starts at counter zero.
        wr(EPWM_TIME_BASE_PERIOD, 10000u);
        const sim::Time start = bus().now();
        uint32_t flags = 0;
        // Polling every 100 us is faster than the 500 us spacing of the densest events, so no two
        // flags merge into one poll.
        for (sim::Time t = start + sim::microseconds(100); t < start + sim::milliseconds(10); t += sim::microseconds(100)) {
            sim::cpu::idle_until(t);
            if (EPWM_etIntrStatus(kBase) != 0u) {
                flags++;
                EPWM_etIntrClear(kBase);
            }
        }
        EXPECT_EQ(flags, c.flagsIn10ms) << c.source << "/" << c.prescale;
    }
}
