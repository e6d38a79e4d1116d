// Clock model through the simulated RCM and PLL: gates, sources and dividers
// per peripheral, the rates and gates the RCM publishes, the PLL start, the
// CPU clock and the assertions on bad requests.
#include <drivers/soc/soc.h>

#include "soc_test.h"

using namespace soctest;

namespace {

// Every gate call writes this common field of IPCFGCLKGATE1 along with the peripheral's own field.
constexpr uint32_t kCommonGate = 0x07000000u;  // IPCFGCLKGATE1 bits 26:24

struct GateCase {
    uint32_t id;
    const char *name;
    uint32_t gateReg;
    uint32_t gateMask;
    uint32_t clkctl;  // 0: none
};

// The two SPI instances share one clock-control register. Ids 10 to 15 have no clock-control
// register, only a gate field.
const GateCase kGateCases[] = {
    {0, "mcan", kGate1, 0x00007000u, kCanClkctl},    {1, "lin", kGate1, 0x00038000u, kLinClkctl},
    {2, "qspi", kGate0, 0x00000038u, kQspiClkctl},   {3, "rti", kGate0, 0x001C0000u, kRtiClkctl},
    {4, "wdt", kGate0, 0x00E00000u, kWdClkctl},      {5, "mcspia", kGate1, 0x000001C0u, kSpiClkctl},
    {6, "mcspib", kGate1, 0x00000E00u, kSpiClkctl},  {7, "i2c", kGate0, 0x38000000u, kI2cClkctl},
    {8, "uart0", kGate1, 0x00000007u, kUart0Clkctl}, {9, "uart1", kGate1, 0x00000038u, kUart1Clkctl},
    {10, "esm", kGate0, 0x00038000u, 0},             {11, "edma", kGate0, 0x00007FC0u, 0},
    {12, "crc", kGate1, 0x00E00000u, 0},             {13, "pwm", kGate1, 0x001C0000u, 0},
    {14, "gio", kGate2, 0x00000007u, 0},             {15, "hwass", kGate2, 0x000001C0u, 0},
};

std::string gate_signal(const char *name) { return std::string("clk.") + name + ".gate"; }
std::string hz_signal(const char *name) { return std::string("clk.") + name + ".hz"; }

// The gate registers after a gate call: the peripheral's field and the
// common field all ones (gated) or all zeros, everything else as before.
void expectGateRegisters(const uint32_t before[3], const GateCase &c, bool gated)
{
    // Each gate register is checked. The peripheral's field counts only in its own register, and
    // IPCFGCLKGATE1 always includes the common field. For uart0 the IPCFGCLKGATE1 mask is
    // 0x07000007, and the other two registers must be unchanged.
    const uint32_t regs[3] = {kGate0, kGate1, kGate2};
    for (int r = 0; r < 3; r++) {
        uint32_t mask = (regs[r] == c.gateReg) ? c.gateMask : 0u;
        if (regs[r] == kGate1) {
            mask |= kCommonGate;
        }
        const uint32_t expected = gated ? (before[r] | mask) : (before[r] & ~mask);
        EXPECT_EQ(rd(regs[r]), expected) << c.name << " register " << r;
    }
}

}  // namespace

SIM_TEST(SocClock, EveryPeripheralComesOutOfResetGated)
{
    for (const GateCase &c : kGateCases) {
        // Coming out of reset, every field is all ones, every published gate signal is 1, and
        // every clock-control register reads 7.
        EXPECT_EQ(rd(c.gateReg) & c.gateMask, c.gateMask) << c.name;
        EXPECT_EQ(signal(gate_signal(c.name)), 1u) << c.name;
        if (c.clkctl != 0) {
            EXPECT_EQ(rd(c.clkctl), 7u) << c.name;  // gated, oscillator, divider 1
        }
    }
}

SIM_TEST(SocClock, GateAndUngateEachPeripheral)
{
    // The unlock has to come first, or the write to the RTI clock-control register would not take.
    SOC_controlModuleUnlockMMR(SOC_DOMAIN_ID_APP_RCM, 0);  // APP_RTI_CLKCTL is lock-protected
    for (const GateCase &c : kGateCases) {
        uint32_t before[3] = {rd(kGate0), rd(kGate1), rd(kGate2)};
        EXPECT_EQ(SOC_rcmEnablePeripheralClock(static_cast<SOC_RcmPeripheralId>(c.id), SOC_RcmPeripheralClockGateEnable),
                  SystemP_SUCCESS)
            << c.name;
        expectGateRegisters(before, c, false);
        if (c.clkctl != 0) {
            // Ungating also clears the gate nibble of the clock-control register, and gating sets
            // it back to 7.
            EXPECT_EQ(rd(c.clkctl) & 0xFu, 0u) << c.name;
        }
        EXPECT_EQ(signal(gate_signal(c.name)), 0u) << c.name;

        // The snapshot is taken again because the ungate call changed the common field and the
        // peripheral's field.
        before[0] = rd(kGate0);
        before[1] = rd(kGate1);
        before[2] = rd(kGate2);
        EXPECT_EQ(SOC_rcmEnablePeripheralClock(static_cast<SOC_RcmPeripheralId>(c.id), SOC_RcmPeripheralClockGateDisable),
                  SystemP_SUCCESS)
            << c.name;
        expectGateRegisters(before, c, true);
        if (c.clkctl != 0) {
            EXPECT_EQ(rd(c.clkctl) & 0xFu, 7u) << c.name;
        }
        EXPECT_EQ(signal(gate_signal(c.name)), 1u) << c.name;
    }
}

SIM_TEST(SocClock, GatingOneSpiInstanceStopsTheOtherOnesFunctionalClock)
{
    ASSERT_EQ(SOC_rcmEnablePeripheralClock(SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralClockGateEnable), 0);
    ASSERT_EQ(SOC_rcmEnablePeripheralClock(SOC_RcmPeripheralId_APPSS_MCSPIB, SOC_RcmPeripheralClockGateEnable), 0);
    EXPECT_EQ(signal("clk.mcspib.gate"), 0u);

    // Gating A sets the shared register's gate nibble to 7. B's published gate becomes 1 even
    // though its own IPCFGCLKGATE1 field stays open.
    ASSERT_EQ(SOC_rcmEnablePeripheralClock(SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralClockGateDisable), 0);
    EXPECT_EQ(rd(kSpiClkctl) & 0xFu, 7u);
    EXPECT_EQ(rd(kGate1) & 0x00000E00u, 0u);  // MCSPIB's own gate field stays open
    EXPECT_EQ(signal("clk.mcspib.gate"), 1u);
}

SIM_TEST(SocClock, UnknownPeripheralWritesOnlyTheCommonGateField)
{
    for (uint32_t id : {16u, 0xFFFFFFFFu}) {
        wr(kGate1, 0xFFFFFFFFu);
        AccessLog log;
        // An unknown id still writes the common field: 0xFFFFFFFF with bits 26:24 cleared gives
        // 0xF8FFFFFF. The call reports failure, while the module wrapper reports success.
        EXPECT_EQ(SOC_rcmEnablePeripheralClock(static_cast<SOC_RcmPeripheralId>(id), SOC_RcmPeripheralClockGateEnable),
                  SystemP_FAILED)
            << id;
        const auto writes = log.writes();
        ASSERT_EQ(writes.size(), 1u) << id;
        EXPECT_EQ(writes[0].addr, kGate1);
        EXPECT_EQ(writes[0].value, 0xF8FFFFFFu);
        EXPECT_EQ(SOC_moduleClockEnable(id, 1), SystemP_SUCCESS) << "the module call always reports success";
    }
}

namespace {

// divCode fills bits 27:16 and srcCode bits 15:4 of the clock-control register. With srcCode -1
// only the divider is written. hz is what the clock model reports, and publishedHz is the rate on
// the device's signal.
struct RateCase {
    SOC_RcmPeripheralId id;
    SOC_RcmPeripheralClockSource source;
    uint32_t hz;
    uint32_t clkctl;
    uint32_t divCode;
    int32_t srcCode;  // -1: the source select is left alone
    const char *name;
    uint64_t publishedHz;  // the rate the device really feeds the peripheral
};

// Each nibble of the divider code holds the divider minus one. For example, 4 MHz from 40 MHz
// divides by 10 and gives 0x999, while 20 MHz gives 0x111.
const RateCase kRateCases[] = {
    {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000u, kUart1Clkctl, 0x000, -1, "uart1", 40000000u},
    {SOC_RcmPeripheralId_APPSS_UART0, SOC_RcmPeripheralClockSource_OSC_CLK, 4000000u, kUart0Clkctl, 0x999, -1, "uart0", 4000000u},
    {SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralClockSource_OSC_CLK, 20000000u, kLinClkctl, 0x111, -1, "lin", 20000000u},
    {SOC_RcmPeripheralId_APPSS_I2C, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000u, kI2cClkctl, 0x000, -1, "i2c", 40000000u},
    {SOC_RcmPeripheralId_APPSS_MCAN, SOC_RcmPeripheralClockSource_FAST_CLK, 80000000u, kCanClkctl, 0x111, 0x333, "mcan", 80000000u},
    {SOC_RcmPeripheralId_APPSS_QSPI, SOC_RcmPeripheralClockSource_FAST_CLK, 80000000u, kQspiClkctl, 0x111, 0x333, "qspi", 80000000u},
    {SOC_RcmPeripheralId_APPSS_QSPI, SOC_RcmPeripheralClockSource_OSC_CLKX2, 40000000u, kQspiClkctl, 0x000, 0x111, "qspi", 40000000u},
    {SOC_RcmPeripheralId_APPSS_MCSPIA, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000u, kSpiClkctl, 0x000, 0x000, "mcspia", 40000000u},
    {SOC_RcmPeripheralId_APPSS_MCSPIB, SOC_RcmPeripheralClockSource_MDLL_CLK, 10000000u, kSpiClkctl, 0xFFF, 0x222, "mcspib", 10000000u},
    {SOC_RcmPeripheralId_APPSS_WDT, SOC_RcmPeripheralClockSource_OSC_CLK, 5000000u, kWdClkctl, 0x777, 0x000, "wdt", 5000000u},
    {SOC_RcmPeripheralId_APPSS_RTI, SOC_RcmPeripheralClockSource_XREF_IN_CLK, 40000000u, kRtiClkctl, 0x000, 0x111, "rti", 40000000u},
    // The clock model counts the slow clock as 32000 Hz; the device's runs at 32768 Hz.
    {SOC_RcmPeripheralId_APPSS_RTI, SOC_RcmPeripheralClockSource_SLOW_CLK, 32000u, kRtiClkctl, 0x000, 0x333, "rti", 32768u},
    {SOC_RcmPeripheralId_APPSS_MCAN, SOC_RcmPeripheralClockSource_SLOW_CLK, 16000u, kCanClkctl, 0x111, 0x444, "mcan", 16384u},
};

}  // namespace

SIM_TEST(SocClock, SetAndReadBackEachPeripheralClock)
{
    SOC_controlModuleUnlockMMR(SOC_DOMAIN_ID_APP_RCM, 0);
    // The preload puts 0xABC in the divider field, 0x5A5 in the source field and 7 in the gate
    // nibble, so each kept or replaced field can be told apart.
    constexpr uint32_t kPreload = 0x0ABC5A57u;  // divider, source select and gate all non-zero
    for (const RateCase &c : kRateCases) {
        wr(c.clkctl, kPreload);
        AccessLog log;
        ASSERT_EQ(SOC_rcmSetPeripheralClock(c.id, c.source, c.hz), SystemP_SUCCESS) << c.name << " " << c.hz;
        const auto writes = log.writes();
        // In the final value the divider is replaced, the source is replaced or kept, and the gate
        // nibble is kept.
        const uint32_t src = (c.srcCode < 0) ? (kPreload & 0xFFF0u) : (static_cast<uint32_t>(c.srcCode) << 4);
        const uint32_t expected = (c.divCode << 16) | src | (kPreload & 0xFu);
        if (c.srcCode < 0) {
            ASSERT_EQ(writes.size(), 1u) << c.name;
        } else {
            ASSERT_EQ(writes.size(), 2u) << c.name << ": divider first, then the source";
            // The first of two writes changes only the divider, keeping bits 31:28 and 15:0 of the
            // preload, so the source switches only after the new divider is in place.
            EXPECT_EQ(writes[0].value, (c.divCode << 16) | (kPreload & 0xF000FFFFu)) << c.name;
        }
        EXPECT_EQ(writes.back().addr, c.clkctl) << c.name;
        EXPECT_EQ(rd(c.clkctl), expected) << c.name << " " << c.hz;
        EXPECT_EQ(SOC_rcmGetPeripheralClock(c.id), c.hz) << c.name;
        // The read-back returns the model's rate, while the signal carries the device's: 32768 Hz
        // instead of 32000 Hz, and 16384 Hz for the slow clock divided by 2.
        EXPECT_EQ(signal(hz_signal(c.name)), c.publishedHz) << c.name;
    }
}

SIM_TEST(SocClock, ModuleCallsPassTheirArgumentsOn)
{
    EXPECT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_WDT, SOC_RcmPeripheralClockSource_OSC_CLK, 5000000u),
              SystemP_SUCCESS);
    // The wrapper reaches the same divider code as a direct call: 40 MHz divided by 8 gives 0x777.
    EXPECT_EQ((rd(kWdClkctl) >> 16) & 0xFFFu, 0x777u);
    // The rate is taken as 32 bits.
    EXPECT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK,
                                          0x100000000ull + 20000000u),
              SystemP_SUCCESS);
    // Since the rate is cut to 32 bits, 0x100000000 + 20 MHz becomes 20 MHz.
    EXPECT_EQ(SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_UART1), 20000000u);

    EXPECT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockGateEnable), SystemP_SUCCESS);
    EXPECT_EQ(signal("clk.uart1.gate"), 0u);
    EXPECT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockGateDisable), SystemP_SUCCESS);
    EXPECT_EQ(signal("clk.uart1.gate"), 1u);
}

SIM_TEST(SocClock, RequestsWithoutARegisterOrSourceCodeWriteNothing)
{
    struct Case {
        uint32_t id;
        uint32_t source;
        uint32_t hz;
    };
    const Case cases[] = {
        {10, 0, 40000000u}, {15, 0, 40000000u}, {16, 0, 40000000u},  // no clock-control register
        {0, 6, 10000000u},  {5, 7, 32000u},                          // beyond map A
        {3, 5, 40000000u},  {4, 6, 10000000u},                       // beyond map B
        {9, 8, 40000000u},  {0, 0xFFFFFFFFu, 40000000u},             // no such source
    };
    // Each request in the table has to fail before any write, so a bad id or source never changes
    // a clock-control register.
    for (const Case &c : cases) {
        AccessLog log;
        EXPECT_EQ(SOC_rcmSetPeripheralClock(static_cast<SOC_RcmPeripheralId>(c.id),
                                            static_cast<SOC_RcmPeripheralClockSource>(c.source), c.hz),
                  SystemP_FAILED)
            << c.id << " " << c.source;
        EXPECT_TRUE(log.writes().empty()) << c.id << " " << c.source;
    }
}

SIM_TEST(SocClock, SourceFrequencies)
{
    // Frequencies are listed by source index 0 to 7. Index 8 and MAX_VALUE map to no source and
    // return 0.
    const uint32_t expected[] = {40000000u, 32000u, 160000000u, 160000000u, 40000000u, 40000000u, 10000000u, 32000u};
    for (uint32_t s = 0; s < 8; s++) {
        EXPECT_EQ(SOC_rcmGetPeripheralClockFrequency(static_cast<SOC_RcmPeripheralClockSource>(s)), expected[s]) << s;
    }
    EXPECT_EQ(SOC_rcmGetPeripheralClockFrequency(static_cast<SOC_RcmPeripheralClockSource>(8)), 0u);
    EXPECT_EQ(SOC_rcmGetPeripheralClockFrequency(SOC_RcmPeripheralClockSource_MAX_VALUE), 0u);
}

SIM_TEST(SocClock, ASharedSourceCodeReadsBackAsItsFirstSource)
{
    // Code 0x000 stands for the oscillator and for sources the PLL feeds (map
    // B) or the external reference (map A): the oscillator wins.
    SOC_controlModuleUnlockMMR(SOC_DOMAIN_ID_APP_RCM, 0);
    wr(kRtiClkctl, 0x00000000u);
    wr(kWdClkctl, 0x00010000u);
    wr(kCanClkctl, 0x00000000u);
    EXPECT_EQ(SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_RTI), 40000000u);
    // Divider code 1 halves the 40 MHz oscillator, which gives 20 MHz.
    EXPECT_EQ(SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_WDT), 20000000u);
    EXPECT_EQ(SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_MCAN), 40000000u);
    EXPECT_EQ(signal("clk.rti.hz"), 40000000u);
}

SIM_TEST(SocClock, PllAlreadyRunningIsLeftAlone)
{
    // The preset bits must survive the call, and no write may go to the PLL window at 0x5B040000.
    wr(kCpuClkctl, 0x0F000005u);
    AccessLog log;
    EXPECT_EQ(SOC_clocksEnable(), SystemP_SUCCESS);
    EXPECT_TRUE(log.writes(0x5B040000u, 0x1000u).empty());
    // Only bits 15:4 change, to 0x333, so 0x0F000005 becomes 0x0F003335.
    EXPECT_EQ(rd(kCpuClkctl), 0x0F003335u);  // FAST_CLK selected, other fields kept
    EXPECT_EQ(signal("clk.pll.hz"), 160000000u);
}

SIM_TEST(SocClock, StoppedPllIsProgrammedAndWaitedFor)
{
    // MCAN is put on the fast clock first so that its published rate follows the PLL. Writing 0 to
    // the PLL control then stops the PLL, and both rates drop to 0.
    ASSERT_EQ(SOC_rcmSetPeripheralClock(SOC_RcmPeripheralId_APPSS_MCAN, SOC_RcmPeripheralClockSource_FAST_CLK, 80000000u), 0);
    wr(kPllCtrl, 0u);
    EXPECT_EQ(rd(kPllStatus) & 0x100u, 0u);
    EXPECT_EQ(signal("clk.pll.hz"), 0u);
    EXPECT_EQ(signal("clk.mcan.hz"), 0u);  // a PLL-fed peripheral has no clock

    AccessLog log;
    SOC_rcmEnableADPLLClock();
    // Five writes are expected in this order: the control is cleared, three configuration words
    // are written, and the control is set to 7 last, which starts the PLL.
    const auto writes = log.writes(0x5B040000u, 0x1000u);
    const struct {
        uint32_t addr;
        uint32_t value;
    } expected[] = {{0x5B040004u, 0u}, {0x5B040008u, 0x001400A0u}, {0x5B040010u, 0x00010001u},
                    {0x5B04000Cu, 0x00045100u}, {0x5B040004u, 7u}};
    ASSERT_EQ(writes.size(), 5u);
    for (size_t i = 0; i < writes.size(); i++) {
        EXPECT_EQ(writes[i].addr, expected[i].addr) << i;
        EXPECT_EQ(writes[i].value, expected[i].value) << i;
    }
    // It polled until the PLL reported running.
    uint32_t polls = 0;
    uint32_t last = 0;
    for (const sim::Access &a : log.all()) {
        if (!a.is_write && a.addr == kPllStatus) {
            polls++;
            last = a.value;
        }
    }
    // More than two status reads show the call looped, and its last read has bit 8 set, meaning
    // the PLL reported running.
    EXPECT_GT(polls, 2u);
    EXPECT_EQ(last & 0x100u, 0x100u);
    EXPECT_EQ(signal("clk.pll.hz"), 160000000u);
    EXPECT_EQ(signal("clk.mcan.hz"), 80000000u);
}

SIM_TEST(SocClock, PwmTimeBaseClock)
{
    const struct {
        uint32_t enable;
        uint32_t field;
        uint64_t gated;
    } cases[] = {{1u, 0u, 0u}, {0u, 7u, 1u}, {0x80000000u, 0u, 0u}, {0u, 7u, 1u}};
    for (const auto &c : cases) {
        const uint32_t others = rd(kGate1) & ~0x001C0000u;
        SOC_setEpwmTbClk(c.enable);
        EXPECT_EQ((rd(kGate1) >> 18) & 7u, c.field) << c.enable;
        EXPECT_EQ(rd(kGate1) & ~0x001C0000u, others) << c.enable;
        EXPECT_EQ(signal("clk.pwm.gate"), c.gated) << c.enable;
    }
}

SIM_TEST(SocClock, BlockResetsArePublished)
{
    // The frame-timer reset pulse of the cycle counter: hold, then release,
    // keeping the register's other bits.
    wr(kBlockReset2, 0x00000003u);
    EXPECT_EQ(signal("rst.frame_timer"), 0u);
    // Bits 8:6 hold the frame-timer reset. Setting them raises the signal, and writing the old
    // value back releases it without losing bits 1:0.
    wr(kBlockReset2, rd(kBlockReset2) | 0x1C0u);
    EXPECT_EQ(signal("rst.frame_timer"), 1u);
    wr(kBlockReset2, 0x00000003u);
    EXPECT_EQ(signal("rst.frame_timer"), 0u);
    EXPECT_EQ(rd(kBlockReset2), 0x00000003u);

    EXPECT_EQ(rd(kBlockReset0), 0u);
    EXPECT_EQ(signal("rst.wdt"), 0u);
    // The watchdog reset is bits 23:21 of the first block-reset register, which reads 0 after
    // reset.
    wr(kBlockReset0, 0x00E00000u);
    EXPECT_EQ(signal("rst.wdt"), 1u);
}

SIM_TEST(SocClock, StartUpClockSetUpOfAProgram)
{
    // What a program's generated clock set-up does, on the device as it
    // comes out of reset: no unlock is needed.
    ASSERT_EQ(SOC_clocksEnable(), 0);
    for (uint32_t id : {SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralId_APPSS_EDMA}) {
        // Passing 0 ungates the clock, as the published signals below show. UART0 was never
        // ungated, so it stays gated.
        ASSERT_EQ(SOC_moduleClockEnable(id, 0), 0);
    }
    ASSERT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 40000000u), 0);
    EXPECT_EQ(signal("clk.uart1.gate"), 0u);
    EXPECT_EQ(signal("clk.uart1.hz"), 40000000u);
    EXPECT_EQ(signal("clk.edma.gate"), 0u);
    EXPECT_EQ(signal("clk.uart0.gate"), 1u);
    EXPECT_EQ(SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_UART1), 40000000u);
    // The CPU clock source field is moved to 0x333 by SOC_clocksEnable.
    EXPECT_EQ((rd(kCpuClkctl) >> 4) & 0xFFFu, 0x333u);
}

namespace {

// Source code 0x555 maps to no source for MCAN, so the read fails the assertion on the source id.
void setUnmappedSourceCode() { wr(kCanClkctl, 0x00005550u); (void)SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_MCAN); }
// ESM has no clock-control register, so the lookup fails.
void readClockWithoutRegister() { (void)SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_ESM); }
// 40 MHz is not a whole multiple of 30 MHz because the remainder is 10 MHz, and that fails the
// divisibility assertion.
void requestNonDividingRate()
{
    (void)SOC_rcmSetPeripheralClock(SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 30000000u);
}
void requestZeroHz()
{
    (void)SOC_rcmSetPeripheralClock(SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK, 0u);
}

}  // namespace

TEST(SocClockDeathTest, BadRequestsFailTheirAssertion)
{
    const struct {
        void (*body)();
        const char *text;
    } cases[] = {
        {setUnmappedSourceCode, "clkSrcId != ~0U"},
        {readClockWithoutRegister, "retVal == SystemP_SUCCESS"},
        {requestNonDividingRate, "inFreq % outFreq"},
        // 0 Hz fails the same check and never reaches a division (which
        // would trap on some cores).
        {requestZeroHz, "inFreq % outFreq"},
    };
    for (const auto &c : cases) {
        // Exit code 65 is the assertion outcome, and the message has to contain the failed
        // expression.
        EXPECT_EXIT(sim::testing::run_on_core(c.body), ::testing::ExitedWithCode(65), c.text) << c.text;
    }
}
