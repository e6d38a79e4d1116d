// How long the models' registers keep their value (Device::read_stable_until),
// which the simulated core relies on to charge a polling wait in whole passes.
//
// The checks run beside the core, not on it (code on the core would spend
// virtual time of its own between the reads). For each block, in a state
// with something going on, a table names every
// register with what its read is: kKeeps (no effect, changes only in writes
// and events), kCounter (follows virtual time: stable until its next step) or
// kEffect (the read changes the block: nothing is promised). The check reads
// every register twice (reads without effect change nothing, so the second
// round gives the same values), lets time pass to just before the earliest
// promised change or event, and reads again: the same values; a counter then
// changes at the time it gave.
#include <initializer_list>
#include <string>

#include "hw_access.h"
#include "sim/models/uart.h"
#include "sim/settings.h"
#include "sim/testing.h"

namespace {

using sim::kNever;
using sim::Time;

enum Kind { kKeeps, kCounter, kEffect };

struct Reg {
    const char *name;
    uint32_t offset;
    Kind kind;
};

sim::Bus &bus() { return sim::Machine::instance().bus(); }
uint32_t peek_reg(uint32_t addr) { return bus().read(addr, 4, sim::Initiator::kCpu); }
void poke_reg(uint32_t addr, uint32_t value) { bus().write(addr, 4, value, sim::Initiator::kCpu); }

// A power-on reset of the device, leaving the core stopped.
void reset_device()
{
    sim::testing::run_on_core([] {});
}

void check_block(uint32_t base, std::initializer_list<Reg> regs)
{
    const Time now = bus().now();
    Time horizon = bus().scheduler().next_due();
    uint32_t before[64] = {};
    ASSERT_LE(regs.size(), 64u);
    size_t i = 0;
    for (const Reg &r : regs) {
        const Time stable = bus().read_stable_until(base + r.offset, 4);
        switch (r.kind) {
        case kKeeps:
            EXPECT_EQ(stable, kNever) << r.name;
            break;
        case kCounter:
            EXPECT_GT(stable, now) << r.name;
            EXPECT_NE(stable, kNever) << r.name;
            horizon = stable < horizon ? stable : horizon;
            break;
        case kEffect:
            EXPECT_EQ(stable, 0u) << r.name;
            break;
        }
        if (r.kind != kEffect) {
            before[i] = peek_reg(base + r.offset);
        }
        i++;
    }
    // Reading them again changes nothing, and neither does time short of the
    // first promised change.
    const Time until = horizon == kNever ? now + sim::milliseconds(1) : horizon - 1;
    for (int round = 0; round < 2; round++) {
        if (round == 1) {
            sim::cpu::idle_until(until);
        }
        i = 0;
        for (const Reg &r : regs) {
            if (r.kind != kEffect) {
                EXPECT_EQ(peek_reg(base + r.offset), before[i]) << r.name << (round == 1 ? " after waiting" : "");
            }
            i++;
        }
    }
    // A counter steps at the time it gave (when that time comes first).
    i = 0;
    for (const Reg &r : regs) {
        if (r.kind == kCounter) {
            const Time stable = bus().read_stable_until(base + r.offset, 4);
            if (stable == horizon) {
                sim::cpu::idle_until(stable);
                EXPECT_NE(peek_reg(base + r.offset), before[i]) << r.name << " at its next step";
            }
        }
        i++;
    }
}

// Runs a polling wait twice, skipping waits and stepping every block: it must
// end at the same virtual time, and the first run must have skipped cycles.
struct WaitResult {
    Time end;  // from the wait's start (a first run in a process can differ before it)
    uint64_t skipped;
    bool skips;  // the run skips waits at all (not in the sanitizer build)
};
WaitResult gWait;

void expect_skipped_and_identical(void (*body)())
{
    std::string error;
    ASSERT_TRUE(sim::settings_set("core.skip_waits", "1", &error)) << error;
    sim::testing::run_on_core(body);
    const WaitResult skipping = gWait;
    ASSERT_TRUE(sim::settings_set("core.skip_waits", "0", &error)) << error;
    sim::testing::run_on_core(body);
    const WaitResult stepping = gWait;
    EXPECT_EQ(skipping.end, stepping.end);
    EXPECT_EQ(stepping.skipped, 0u);
    if (skipping.skips) {
        EXPECT_GT(skipping.skipped, skipping.end / sim::cpu::kCycle / 2) << "most of the wait is skipped";
    }
}

// --- Watchdog -------------------------------------------------------------

constexpr uint32_t kWdt = 0x56F7F400u;
constexpr uint32_t kWdtEnable = 0xA98559DAu;

void start_watchdog(uint64_t hz, uint32_t preload, uint32_t window)
{
    bus().signal("clk.wdt.hz").set(hz);
    poke_reg(kWdt + 0x94, preload);
    poke_reg(kWdt + 0xA8, window);
    poke_reg(kWdt + 0x90, kWdtEnable);
}

}  // namespace

TEST(StableReads, Watchdog)
{
    reset_device();
    const std::initializer_list<Reg> stopped = {{"RTIDWDCNTR", 0xA0, kKeeps}};
    check_block(kWdt, stopped);
    start_watchdog(5'000'000, 0xFFF, 0x5);
    check_block(kWdt, {{"RTIGCTRL", 0x00, kKeeps},
                       {"RTIDWDCTRL", 0x90, kKeeps},
                       {"RTIDWDPRLD", 0x94, kKeeps},
                       {"RTIWDSTATUS", 0x98, kKeeps},
                       {"RTIWDKEY", 0x9C, kKeeps},
                       {"RTIDWDCNTR", 0xA0, kCounter},
                       {"RTIWWDRXNCTRL", 0xA4, kKeeps},
                       {"RTIWWDSIZECTRL", 0xA8, kKeeps}});
}

namespace {
// The watchdog driver's closed-window check, polled until the window opens
// (preload 0, 50 % window: 4096 steps of a 1 MHz clock).
void watchdog_window_wait()
{
    start_watchdog(1'000'000, 0, 0x50);
    const Time start = sim::cpu::now();
    const uint32_t boundary = 8191u >> 1;
    while (HW_RD_REG32_RAW(kWdt + 0xA0) > boundary || HW_RD_REG32_RAW(kWdt + 0x94) != 0u) {
    }
    gWait = {sim::cpu::now() - start, sim::cpu::skipped_cycles(), sim::cpu::skips_waits()};
}
}  // namespace

TEST(StableReads, WatchdogWindowWaitIsSkipped) { expect_skipped_and_identical(watchdog_window_wait); }

// --- Real-time interrupt timer --------------------------------------------

namespace {
constexpr uint32_t kRti = 0x56F7F000u;
}  // namespace

TEST(StableReads, RtiCountersAndTheFreeRunningCounterLatch)
{
    reset_device();
    // The RTI's clock opened: its clock control (under the domain's unlock)
    // and its IPCFGCLKGATE0 field.
    poke_reg(0x56041008u, 0x6A9F23C1u);
    poke_reg(0x5604100Cu, 0xB07E4D58u);
    poke_reg(0x56040034u, 0);
    poke_reg(0x56041008u, 0);
    poke_reg(0x5604100Cu, 0);
    poke_reg(0x56040074u, peek_reg(0x56040074u) & ~0x001C0000u);
    poke_reg(kRti + 0x18, 9);          // RTICPUC0: ten clocks a step
    poke_reg(kRti + 0x50, 0x100000u);  // RTICOMP0 far ahead
    poke_reg(kRti + 0x00, 1);          // block 0 runs
    check_block(kRti, {{"RTIGCTRL", 0x00, kKeeps},
                       {"RTICOMPCTRL", 0x0C, kKeeps},
                       {"RTIFRC0", 0x10, kEffect},
                       {"RTIUC0", 0x14, kCounter},
                       {"RTICPUC0", 0x18, kKeeps},
                       {"RTIFRC1", 0x30, kEffect},
                       {"RTIUC1", 0x34, kKeeps},  // block 1 stands
                       {"RTICPUC1", 0x38, kKeeps},
                       {"RTICOMP0", 0x50, kKeeps},
                       {"RTIUDCP0", 0x54, kKeeps},
                       {"RTICOMP3", 0x68, kKeeps},
                       {"RTIUDCP3", 0x6C, kKeeps},
                       {"RTISETINTENA", 0x80, kKeeps},
                       {"RTICLEARINTENA", 0x84, kKeeps},
                       {"RTIINTFLAG", 0x88, kKeeps}});
    // Reading the free-running counter latches the up-counter: it then holds.
    (void)peek_reg(kRti + 0x10);
    check_block(kRti, {{"RTIUC0 latched", 0x14, kKeeps}});
}

// --- UART -------------------------------------------------------------------

namespace {
constexpr uint32_t kUart = 0x57F7F000u;
constexpr uint32_t kFlrTxEmpty = 1u << 11;

// 115200 8N1 at 40 MHz, transmitter and receiver on.
void start_uart()
{
    bus().signal("clk.uart1.hz").set(40000000);
    bus().signal("clk.uart1.gate").set(0);
    poke_reg(kUart + 0x00, 1u);
    poke_reg(kUart + 0x04, 0x03000022u);
    poke_reg(kUart + 0x28, 7u);
    poke_reg(kUart + 0x2C, 20u);
    poke_reg(kUart + 0x04, 0x030000A2u);
}

Reg uart_reg(const char *name, uint32_t offset) { return {name, offset, kKeeps}; }
}  // namespace

TEST(StableReads, Uart)
{
    reset_device();
    start_uart();
    // Idle, nothing received: a flag read is a poll for typed input.
    check_block(kUart, {{"SCIFLR", 0x1C, kEffect}, {"SCIRD", 0x34, kEffect}});
    // Sending: the flags wait for the character's end.
    poke_reg(kUart + 0x38, 'A');
    poke_reg(kUart + 0x38, 'B');
    check_block(kUart, {uart_reg("SCIGCR0", 0x00), uart_reg("SCIGCR1", 0x04), uart_reg("SCISETINT", 0x0C),
                        uart_reg("SCICLEARINT", 0x10), uart_reg("SCISETINTLVL", 0x14),
                        uart_reg("SCICLEARINTLVL", 0x18), uart_reg("SCIFLR", 0x1C), uart_reg("SCICHAR", 0x28),
                        uart_reg("SCIBAUD", 0x2C), uart_reg("SCITD", 0x38), uart_reg("SCIPIO0", 0x3C),
                        uart_reg("SCIPIO8", 0x5C), {"SCIRD", 0x34, kEffect}});
    // A character received: the flags hold it; reading it frees the register.
    sim::cpu::idle_until(bus().now() + sim::milliseconds(1));
    sim::uarts::console(1).type("x");
    sim::cpu::idle_until(bus().now() + sim::milliseconds(1));
    check_block(kUart, {uart_reg("SCIFLR", 0x1C), {"SCIRD", 0x34, kEffect}});
}

namespace {
// The driver's flush: the transmitter's flags polled until the line is idle,
// after a few characters (each 87 us).
void uart_flush_wait()
{
    start_uart();
    const Time start = sim::cpu::now();
    for (const char *c = "wait"; *c != '\0'; c++) {
        while ((HW_RD_REG32_RAW(kUart + 0x1C) & (1u << 8)) == 0u) {
        }
        HW_WR_REG32_RAW(kUart + 0x38, static_cast<uint32_t>(*c));
    }
    while ((HW_RD_REG32_RAW(kUart + 0x1C) & kFlrTxEmpty) == 0u) {
    }
    gWait = {sim::cpu::now() - start, sim::cpu::skipped_cycles(), sim::cpu::skips_waits()};
}
}  // namespace

TEST(StableReads, UartTransmitWaitIsSkipped) { expect_skipped_and_identical(uart_flush_wait); }

// --- QSPI ---------------------------------------------------------------------

TEST(StableReads, Qspi)
{
    reset_device();
    constexpr uint32_t kQspi = 0x78000000u;
    check_block(kQspi, {{"PID", 0x00, kKeeps},
                        {"SYSCONFIG", 0x10, kKeeps},
                        {"INTR_STATUS_RAW_SET", 0x20, kKeeps},
                        {"INTR_STATUS_ENABLED_CLEAR", 0x24, kKeeps},
                        {"INTR_ENABLE_SET", 0x28, kKeeps},
                        {"INTR_ENABLE_CLEAR", 0x2C, kKeeps},
                        {"INTC_EOI", 0x30, kKeeps},
                        {"SPI_CLOCK_CNTRL", 0x40, kKeeps},
                        {"SPI_DC", 0x44, kKeeps},
                        {"SPI_CMD", 0x48, kKeeps},
                        {"SPI_STATUS", 0x4C, kKeeps},
                        {"SPI_DATA", 0x50, kKeeps},
                        {"SPI_SETUP0", 0x54, kKeeps},
                        {"SPI_SETUP3", 0x60, kKeeps},
                        {"SPI_SWITCH", 0x64, kKeeps},
                        {"SPI_DATA1", 0x68, kKeeps},
                        {"SPI_DATA3", 0x70, kKeeps}});
}

// --- EDMA -------------------------------------------------------------------

TEST(StableReads, Edma)
{
    reset_device();
    constexpr uint32_t kEdma = 0x56000000u;
    constexpr uint32_t kRegion0 = 0x1000u;
    check_block(kEdma, {{"DCHMAP0", 0x100, kKeeps},
                        {"QCHMAP0", 0x200, kKeeps},
                        {"DMAQNUM0", 0x240, kKeeps},
                        {"QDMAQNUM", 0x260, kKeeps},
                        {"DRAE0", 0x340, kKeeps},
                        {"DRAEH0", 0x344, kKeeps},
                        {"QRAE0", 0x380, kKeeps},
                        {"EMCR", 0x308, kKeeps},
                        {"IPR (region 0)", kRegion0 + 0x68, kKeeps},
                        {"IPRH (region 0)", kRegion0 + 0x6C, kKeeps},
                        {"ESR (region 0)", kRegion0 + 0x10, kKeeps},
                        {"PaRAM set 0 OPT", 0x4000, kKeeps},
                        {"PaRAM set 1 LINK", 0x4034, kKeeps}});
    check_block(0x56060214u, {{"aggregator mask", 0x0, kKeeps}, {"aggregator status", 0x4, kKeeps}});
}

// --- Blocks whose reads, but for a few, neither change nor follow time ---------

TEST(StableReads, OtherBlocks)
{
    reset_device();
    check_block(0x5AF7FC00u, {{"GPIO module control", 0x00, kKeeps},
                              {"GPIO both edges", 0x08, kKeeps},
                              {"GPIO polarity", 0x0C, kKeeps},
                              {"GPIO enable set", 0x10, kKeeps},
                              {"GPIO enable clear", 0x14, kKeeps},
                              {"GPIO level high", 0x18, kKeeps},
                              {"GPIO level low", 0x1C, kKeeps},
                              {"GPIO flags", 0x20, kKeeps},
                              {"GPIO offset high", 0x24, kKeeps},
                              {"GPIO offset low", 0x28, kKeeps},
                              {"GPIO port 0 direction", 0x34, kKeeps},
                              {"GPIO port 7 set", 0x40 + 7 * 0x20, kKeeps},
                              {"GPIO port 7 clear", 0x44 + 7 * 0x20, kKeeps}});
    check_block(0x57F7F800u, {{"ICOAR", 0x00, kKeeps},   {"ICIMR", 0x04, kKeeps},   {"ICSTR", 0x08, kKeeps},
                              {"ICCLKL", 0x0C, kKeeps},  {"ICCLKH", 0x10, kKeeps},  {"ICCNT", 0x14, kKeeps},
                              {"ICDRR", 0x18, kEffect},  {"ICSAR", 0x1C, kKeeps},   {"ICDXR", 0x20, kKeeps},
                              {"ICMDR", 0x24, kKeeps},   {"ICIVR", 0x28, kKeeps},   {"ICEMDR", 0x2C, kKeeps},
                              {"ICPSC", 0x30, kKeeps},   {"ICPID1", 0x34, kKeeps},  {"ICPID2", 0x38, kKeeps},
                              {"ICDMAC", 0x3C, kKeeps},  {"ICPFUNC", 0x48, kKeeps}, {"ICPDIR", 0x4C, kKeeps},
                              {"ICPDIN", 0x50, kKeeps},  {"ICPDOUT", 0x54, kKeeps}});
    check_block(0x53F7F400u, {{"MCSPI_HL_REV", 0x000, kKeeps},     {"MCSPI_HL_HWINFO", 0x004, kKeeps},
                              {"MCSPI_HL_SYSCONFIG", 0x010, kKeeps}, {"MCSPI_REVISION", 0x100, kKeeps},
                              {"MCSPI_SYSCONFIG", 0x110, kKeeps},  {"MCSPI_SYSSTATUS", 0x114, kKeeps},
                              {"MCSPI_IRQSTATUS", 0x118, kKeeps},  {"MCSPI_IRQENABLE", 0x11C, kKeeps},
                              {"MCSPI_WAKEUPENABLE", 0x120, kKeeps}, {"MCSPI_SYST", 0x124, kKeeps},
                              {"MCSPI_MODULCTRL", 0x128, kKeeps},  {"MCSPI_XFERLEVEL", 0x17C, kKeeps},
                              {"MCSPI_CH0CONF", 0x12C, kKeeps},    {"MCSPI_CH0STAT", 0x130, kKeeps},
                              {"MCSPI_CH0CTRL", 0x134, kKeeps},    {"MCSPI_TX0", 0x138, kKeeps},
                              {"MCSPI_RX0", 0x13C, kEffect},       {"MCSPI_CH3STAT", 0x130 + 3 * 0x14, kKeeps},
                              {"MCSPI_RX3", 0x13C + 3 * 0x14, kEffect}});
    check_block(0x53F7F800u, {{"wrapper control", 0x004, kKeeps}, {"wrapper status", 0x008, kKeeps},
                              {"DBTP", 0x20C, kKeeps},  {"TEST", 0x210, kKeeps},  {"RWD", 0x214, kKeeps},
                              {"CCCR", 0x218, kKeeps},  {"NBTP", 0x21C, kKeeps},  {"TSCC", 0x220, kKeeps},
                              {"TSCV", 0x224, kKeeps},  {"TOCC", 0x228, kKeeps},  {"TOCV", 0x22C, kKeeps},
                              {"ECR", 0x240, kKeeps},   {"PSR", 0x244, kEffect},  {"TDCR", 0x248, kKeeps},
                              {"IR", 0x250, kKeeps},    {"IE", 0x254, kKeeps},    {"ILS", 0x258, kKeeps},
                              {"ILE", 0x25C, kKeeps},   {"GFC", 0x280, kKeeps},   {"SIDFC", 0x284, kKeeps},
                              {"XIDFC", 0x288, kKeeps}, {"XIDAM", 0x290, kKeeps}, {"HPMS", 0x294, kKeeps},
                              {"NDAT1", 0x298, kKeeps}, {"NDAT2", 0x29C, kKeeps}, {"RXF0C", 0x2A0, kKeeps},
                              {"RXF0S", 0x2A4, kKeeps}, {"RXF0A", 0x2A8, kKeeps}, {"RXBC", 0x2AC, kKeeps},
                              {"RXF1C", 0x2B0, kKeeps}, {"RXF1S", 0x2B4, kKeeps}, {"RXF1A", 0x2B8, kKeeps},
                              {"RXESC", 0x2BC, kKeeps}, {"TXBC", 0x2C0, kKeeps},  {"TXFQS", 0x2C4, kKeeps},
                              {"TXESC", 0x2C8, kKeeps}, {"TXBRP", 0x2CC, kKeeps}, {"TXBAR", 0x2D0, kKeeps},
                              {"TXBCR", 0x2D4, kKeeps}, {"TXBTO", 0x2D8, kKeeps}, {"TXBCF", 0x2DC, kKeeps},
                              {"TXBTIE", 0x2E0, kKeeps}, {"TXBCIE", 0x2E4, kKeeps}, {"TXEFC", 0x2F0, kKeeps},
                              {"TXEFS", 0x2F4, kKeeps}, {"TXEFA", 0x2F8, kKeeps}});
    check_block(0x53F7FC00u, {{"ECC vector", 0x08, kKeeps}});
    check_block(0x53000000u, {{"SCIGCR0", 0x00, kKeeps},  {"SCIGCR1", 0x04, kKeeps},  {"SCIGCR2", 0x08, kKeeps},
                              {"SCISETINT", 0x0C, kKeeps}, {"SCICLEARINT", 0x10, kKeeps},
                              {"SCISETINTLVL", 0x14, kKeeps}, {"SCICLEARINTLVL", 0x18, kKeeps},
                              {"SCIFLR", 0x1C, kKeeps},   {"SCIINTVECT0", 0x20, kEffect},
                              {"SCIINTVECT1", 0x24, kEffect}, {"SCIFORMAT", 0x28, kKeeps},
                              {"BRSR", 0x2C, kKeeps},     {"SCIED", 0x30, kKeeps},   {"SCIRD", 0x34, kEffect},
                              {"SCITD", 0x38, kKeeps},    {"SCIPIO0", 0x3C, kKeeps}, {"LINCOMPARE", 0x60, kKeeps},
                              {"LINRD0", 0x64, kEffect},  {"LINRD1", 0x68, kKeeps},  {"LINMASK", 0x6C, kKeeps},
                              {"LINID", 0x70, kKeeps},    {"LINTD0", 0x74, kKeeps},  {"LINTD1", 0x78, kKeeps},
                              {"MBRSR", 0x7C, kKeeps},    {"IODFTCTRL", 0x90, kKeeps}});
    check_block(0x55010000u, {{"HWACCREG1", 0x000, kKeeps},  {"HWACCREG2", 0x004, kKeeps},
                              {"HWACCREG3", 0x008, kKeeps},  {"HWACCREG5", 0x010, kKeeps},
                              {"HWACCREG14", 0x02C, kKeeps}, {"HWACCREG15", 0x030, kKeeps},
                              {"SIGDMACH0DONE", 0x0A0, kKeeps}, {"FFTCLIP", 0x0E4, kKeeps},
                              {"FFTPEAKCNT", 0x0E8, kKeeps}, {"MEMINIT", 0x104, kKeeps},
                              {"DCEST_I_SW0", 0x130, kKeeps}, {"DCEST_Q_SW0", 0x190, kKeeps},
                              {"CLRMISCCLIP", 0x388, kKeeps}});
    check_block(0x54020000u, {{"CTRL0", 0x00, kKeeps},   {"CTRL2", 0x10, kKeeps},   {"PCOUNT1", 0x40, kKeeps},
                              {"SCOUNT1", 0x44, kKeeps}, {"WDTOPLD1", 0x4C, kKeeps}, {"BCTOPLD1", 0x50, kKeeps},
                              {"PSA_SIGREGL1", 0x60, kKeeps}, {"PSA_SIGREGH1", 0x64, kKeeps},
                              {"PCOUNT2", 0x80, kKeeps}, {"SCOUNT2", 0x84, kKeeps}, {"WDTOPLD2", 0x8C, kKeeps},
                              {"BCTOPLD2", 0x90, kKeeps}, {"PSA_SIGREGL2", 0xA0, kKeeps},
                              {"PSA_SIGREGH2", 0xA4, kKeeps}});
}
