// PRCM low-power primitives through the simulated top PRCM and RCM.
#include <drivers/prcm/prcm.h>
#include <drivers/soc/soc.h>

#include <cstdio>
#include <unistd.h>

#include "sim/cpu.h"
#include "sim/report.h"
#include "soc_test.h"

using namespace soctest;

namespace {

// Offsets from the PRCM base of the registers these tests read or preset directly.
constexpr uint32_t kSleepCounterEnd = kPrcm + 0x30u;
constexpr uint32_t kWuSourceEn = kPrcm + 0x34u;
constexpr uint32_t kRtcLsb = kPrcm + 0x4Cu;
constexpr uint32_t kRtcMsb = kPrcm + 0x50u;
constexpr uint32_t kPc1 = kPrcm + 0x54u;
constexpr uint32_t kPc2 = kPrcm + 0x58u;
constexpr uint32_t kPc3 = kPrcm + 0x5Cu;
constexpr uint32_t kWakeupIoMuxSel = kPrcm + 0x74u;
constexpr uint32_t kDftrtaOverride = kPrcm + 0x48Cu;

}  // namespace

SIM_TEST(Prcm, SleepCounterIntervalKeepsTwentyOneBits)
{
    const struct {
        uint32_t ticks;
        uint32_t field;
    } cases[] = {{0x200000u, 0u}, {0x1FFFFFu, 0x1FFFFFu}, {0x12345u, 0x12345u}, {0x00600001u, 1u}, {0u, 0u}};
    // The bits above the 21-bit field are preset to ones so the test shows the interval write
    // keeps them. For example, 0x200000 and 0x00600001 lose everything above bit 20 and leave 0
    // and 1.
    wr(kSleepCounterEnd, 0xFFE00000u);
    for (const auto &c : cases) {
        PRCMLPDSIntervalSet(c.ticks);
        EXPECT_EQ(rd(kSleepCounterEnd), 0xFFE00000u | c.field) << std::hex << c.ticks;
    }
}

SIM_TEST(Prcm, ResumeAddressAndItsCheckNibble)
{
    const struct {
        uint32_t pc;
        uint32_t nibble;
    } cases[] = {{0x00400101u, 0x4u}, {0x0041A2C4u, 0x5u}, {0x00000000u, 0x0u}, {0xFFFFFFFFu, 0x0u}, {0x10000001u, 0x0u},
                 {0x00000007u, 0x7u}};
    for (const auto &c : cases) {
        // PC1 and PC2 are preset to all ones so that each cleared bit shows. PC3 must get the
        // address whole, PC2 loses bits 27:25, and PC1 bits 19:16 get the nibble the table lists
        // for that address.
        wr(kPc1, 0xFFFFFFFFu);
        wr(kPc2, 0xFFFFFFFFu);
        PRCMLPDSRestoreInfoSet(c.pc);
        EXPECT_EQ(rd(kPc3), c.pc);
        EXPECT_EQ(rd(kPc2), 0xF1FFFFFFu) << "bits 27:25 cleared";
        EXPECT_EQ(rd(kPc1), 0xFFF0FFFFu | (c.nibble << 16)) << std::hex << c.pc;
    }
}

SIM_TEST(Prcm, SramRetentionAppliesOnlyToDeepSleep)
{
    {
        AccessLog log;
        // This mode is not the deep-sleep one the test name refers to, so the call must not touch
        // any register.
        PRCMSetSRAMRetention(0x7FFu, 1u);
        EXPECT_TRUE(log.all().empty());
    }
    struct Field {
        uint32_t addr;
        uint32_t mask;
    };
    // In the order they are written.
    const Field fields[] = {{kPrcm + 0x464u, 0x7u}, {kPrcm + 0x468u, 0x3u}, {kPrcm + 0x46Cu, 0x1u},
                            {kPrcm + 0x474u, 0x1u}, {kPrcm + 0x478u, 0x3u}, {kPrcm + 0x470u, 0x7u}};
    const struct {
        uint32_t sel;
        uint32_t values[6];
    } cases[] = {
        {0x7FFu, {7, 3, 1, 1, 3, 3}},
        {0xE00u, {0, 0, 0, 0, 0, 7}},  // the accelerator field takes three bits from bit 9
        {0x0C7u, {7, 0, 0, 1, 1, 0}},  // the low-power program's retention mask
        {0x000u, {0, 0, 0, 0, 0, 0}},
        {0x52Au, {2, 1, 1, 0, 2, 2}},
    };
    for (const auto &c : cases) {
        for (const Field &f : fields) {
            // The pattern is written first so the check below proves that only each field's mask
            // bits are replaced.
            wr(f.addr, 0xA5A5A5A5u);
        }
        AccessLog log;
        PRCMSetSRAMRetention(c.sel, PRCM_SRAM_LPDS_RET);
        const auto writes = log.writes();
        ASSERT_EQ(writes.size(), 6u);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(writes[i].addr, fields[i].addr) << i;
            EXPECT_EQ(rd(fields[i].addr), (0xA5A5A5A5u & ~fields[i].mask) | c.values[i]) << std::hex << c.sel << " " << i;
        }
    }
}

SIM_TEST(Prcm, SlowCounterCombinesHalvesHighFirst)
{
    // Without a time limit the idle jumps, the longest being to 131073 s, cannot end the run.
    sim::cpu::set_time_limit(sim::kNever);
    const struct {
        uint64_t seconds;
        uint64_t ticks;
    } cases[] = {{2, 65536}, {131072, 0x100000000ull}, {131073, 0x100008000ull}};
    for (const auto &c : cases) {
        sim::cpu::idle_until(sim::kPicosecondsPerSecond * c.seconds);
        AccessLog log;
        const uint64_t count = PRCMSlowClkCtrGet();
        // Exactly two reads are expected, the high half before the low half. The count may be one
        // tick past the idle point because the call itself takes cycles.
        ASSERT_EQ(log.all().size(), 2u);
        EXPECT_EQ(log.all()[0].addr, kRtcMsb);
        EXPECT_EQ(log.all()[1].addr, kRtcLsb);
        EXPECT_GE(count, c.ticks);
        EXPECT_LE(count, c.ticks + 1) << "a few cycles later";
    }
}

SIM_TEST(Prcm, WakeUpSourcesAndInputSelection)
{
    // The mux select starts with its low nibble clear, so the select calls below show up only in
    // bit 0.
    wr(kWakeupIoMuxSel, 0xFFFFFFF0u);
    PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_SLEEP_COUNTER | PRCM_LPDS_WAKEUP_SRC_UART);
    EXPECT_EQ(rd(kWuSourceEn), 0x03u);
    PRCMLPDSWakeupSourceEnable(PRCM_LPDS_WAKEUP_SRC_RTC);
    EXPECT_EQ(rd(kWuSourceEn), 0x13u);
    PRCMLPDSWakeupSourceDisable(PRCM_LPDS_WAKEUP_SRC_UART);
    EXPECT_EQ(rd(kWuSourceEn), 0x11u);

    // A SYNCIO select of 3 sets bit 0 of the mux select and enable bit 11. A SYNCIO select of 0
    // clears bit 11 again. GPIO select 1 clears bit 0 and sets bit 10, and GPIO select 2 clears
    // bit 10.
    PRCMLPDSWakeUpSYNCIOSelect(3u);  // polarity is bit 0
    EXPECT_EQ(rd(kWakeupIoMuxSel), 0xFFFFFFF1u);
    EXPECT_EQ(rd(kWuSourceEn), 0x811u);
    PRCMLPDSWakeUpGPIOSelect(1u);
    EXPECT_EQ(rd(kWakeupIoMuxSel), 0xFFFFFFF0u);
    EXPECT_EQ(rd(kWuSourceEn), 0xC11u);
    PRCMLPDSWakeUpSYNCIOSelect(0u);
    EXPECT_EQ(rd(kWuSourceEn), 0x411u);
    PRCMLPDSWakeUpGPIOSelect(2u);
    EXPECT_EQ(rd(kWuSourceEn), 0x011u);

    // The ALL mask clears every enable that is still set, including bits 10 and 11 from the
    // selects.
    PRCMLPDSWakeupSourceDisable(PRCM_LPDS_WAKEUP_SRC_ALL);
    EXPECT_EQ(rd(kWuSourceEn), 0u);
}

SIM_TEST(Prcm, DftrtaOverrideIsReadThenWrittenWhole)
{
    const struct {
        Bool goodOvrd, goodVal, onOvrd, onVal;
        uint32_t value;
    } cases[] = {{0, 0, 0, 0, 0x00000u}, {1, 0, 0, 0, 0x10000u}, {0, 1, 0, 0, 0x20000u},
                 {0, 0, 1, 0, 0x00001u}, {0, 0, 0, 1, 0x00002u}, {1, 1, 1, 1, 0x30003u}};
    for (const auto &c : cases) {
        // The register is preset to all ones, yet the value written is built only from the four
        // flags. The flags map to bit 16, bit 17, bit 0 and bit 1, so all four true gives 0x30003.
        wr(kDftrtaOverride, 0xFFFFFFFFu);
        AccessLog log;
        PRCMSetPSCONDFTRTAOverride(c.goodOvrd, c.goodVal, c.onOvrd, c.onVal);
        ASSERT_EQ(log.all().size(), 2u);
        EXPECT_FALSE(log.all()[0].is_write);
        EXPECT_EQ(log.all()[1].value, c.value);
        EXPECT_EQ(rd(kDftrtaOverride), c.value);
    }
}

SIM_TEST(Prcm, PeripheralClockGateByTableIndex)
{
    SOC_controlModuleUnlockMMR(SOC_DOMAIN_ID_APP_RCM, 0);  // the RTI entry is lock-protected
    const uint32_t regs[] = {kCanClkctl, kSpiClkctl, kQspiClkctl, kTopssClkctl, kRtiClkctl,
                             kWdClkctl,  kUart0Clkctl, kUart1Clkctl, kI2cClkctl, kLinClkctl};
    // Index i selects regs[i]. Only bits 3:0 of the register change: 0x1A leaves A there, so
    // 0x01234567 becomes 0x0123456A, and 0 gives 0x01234560.
    for (uint32_t i = 0; i < 10; i++) {
        wr(regs[i], 0x01234567u);
        PRCMPeripheralClkEnable(i, 0x1Au);
        EXPECT_EQ(rd(regs[i]), 0x0123456Au) << i;
        PRCMPeripheralClkEnable(i, 0u);
        EXPECT_EQ(rd(regs[i]), 0x01234560u) << i;
    }
    AccessLog log;
    PRCMPeripheralClkEnable(10u, 7u);
    PRCMPeripheralClkEnable(0xFFFFFFFFu, 7u);
    EXPECT_TRUE(log.all().empty()) << "an index outside the table writes nothing";
    // The status query reports TRUE for any index, 99 included, and makes no bus access.
    EXPECT_EQ(PRCMPeripheralStatusGet(3u), TRUE);
    EXPECT_EQ(PRCMPeripheralStatusGet(99u), TRUE);
    EXPECT_TRUE(log.all().empty());
}

SIM_TEST(Prcm, RadarIdleStatus) { EXPECT_EQ(PRCMIsRdrStateIdle(), TRUE); }

namespace {

// run_on_core takes a function with no arguments, so the entry and the debug preset for each case
// are passed through these.
void (*gEntry)();
uint32_t gDbgPreset;

// Ends the run with the outcome, after reporting the registers the entry
// programs before its power-mode request.
[[noreturn]] void reportEntryState(sim::Outcome outcome, const char *message)
{
    sim::Bus &b = bus();
    // The fields come out in the order the death-test patterns match them. SCR value 4 is its
    // SLEEPDEEP bit.
    std::fprintf(stderr, "%s | cpu %08X pll %08X dbg %08X powermode %08X scr %08X\n", message,
                 b.read(kCpuClkctl, 4, sim::Initiator::kDebug), b.read(kPllCtrl, 4, sim::Initiator::kDebug),
                 b.read(kPrcm + 0x460u, 4, sim::Initiator::kDebug), b.read(kRcm + 0x90u, 4, sim::Initiator::kDebug),
                 b.read(0xE000ED10u, 4, sim::Initiator::kDebug));
    // _exit skips the usual flushing at exit, so stderr is flushed first or EXPECT_EXIT might
    // never see the message.
    std::fflush(stderr);
    _exit(static_cast<int>(outcome));
}

void enterFromRunningState()
{
    // The CPU clock control is moved off its reset value so that the reported 0 shows the entry
    // switched it back.
    wr(kCpuClkctl, 0x3330u);
    // The KeepDebugIf entries start from 3 and must leave 2. The plain ones start from 0 and must
    // leave 3.
    wr(kPrcm + 0x460u, gDbgPreset);
    // The handler is installed only after the presets, so the failure raised by the wait is the
    // one that reports.
    sim::set_fail_handler(reportEntryState);
    gEntry();
}

}  // namespace

TEST(PrcmDeathTest, LowPowerEntriesProgramTheRequestBeforeTheWait)
{
    // The CPU runs from the oscillator, the PLL is off, the debug domain is
    // set up and the request and SLEEPDEEP are set when the core waits. Called
    // without a context kept for the resume, the wait stops the run there.
    const struct {
        void (*entry)();
        uint32_t dbgPreset;
        const char *text;
    } cases[] = {
        {PRCMLPDSEnter, 0u,
         "deep sleep entered outside simcpu_lpdsEnter.* \\| cpu 00000000 pll 00000000 dbg 00000003 powermode 00000002 scr 00000004"},
        {PRCMLPDSEnterKeepDebugIf, 3u,
         "deep sleep entered outside simcpu_lpdsEnter.* \\| cpu 00000000 pll 00000000 dbg 00000002 powermode 00000002 scr 00000004"},
        {PRCMSleepEnter, 0u,
         "deep sleep entered outside simcpu_lpdsEnter.* \\| cpu 00000000 pll 00000000 dbg 00000003 powermode 00000001 scr 00000004"},
        {PRCMSleepEnterKeepDebugIf, 3u,
         "deep sleep entered outside simcpu_lpdsEnter.* \\| cpu 00000000 pll 00000000 dbg 00000002 powermode 00000001 scr 00000004"},
    };
    for (const auto &c : cases) {
        gEntry = c.entry;
        gDbgPreset = c.dbgPreset;
        // Exit code 72 together with the matched text shows the run stopped at the deep-sleep
        // wait.
        EXPECT_EXIT(sim::testing::run_on_core(enterFromRunningState), ::testing::ExitedWithCode(72), c.text) << c.text;
    }
}

TEST(PrcmDeathTest, McuInitWaitsForADebugger)
{
    // Exit code 71 is the outcome this test expects when the init waits for a debugger.
    EXPECT_EXIT(sim::testing::run_on_core(PRCMMCUInit), ::testing::ExitedWithCode(71), "PRCMMCUInit");
}
