// Application clock and reset module (RCM) at 0x56040000.
//
// Holds the clock-control registers of the application peripherals (gate in
// bits 3:0, source select in bits 15:4, divider - 1 in bits 27:16), the
// IPCFGCLKGATE gate fields, the block resets and the low-power mode request,
// and publishes them to the other models:
//   "clk.<module>.hz"    the peripheral's input clock rate, from its source and
//                        divider (peripherals with a clock-control register)
//   "clk.<module>.gate"  1 while the peripheral's clock-control gate or its
//                        IPCFGCLKGATE field is closed
//   "rst.wdt"            1 while BLOCKRESET0 bits 23:21 hold the watchdog in reset
//   "rst.frame_timer"    1 while BLOCKRESET2 bits 8:6 hold the frame timer in reset
//   "pm.powermode"       POWERMODE (bit 1 requests LPDS, bit 0 sleep): the
//                        core's next wait for interrupt with SLEEPDEEP set
//                        then enters that state (see the top PRCM)
// <module> is mcan, lin, qspi, rti, wdt, mcspia, mcspib, i2c, uart0, uart1,
// esm, edma, crc, pwm, gio or hwass. The two SPI instances share one
// clock-control register.
//
// Out of reset every peripheral clock is gated (the program's clock set-up
// ungates what it uses), every divider is 1 and every source the oscillator;
// nothing is held in reset.
//
// Simplifications:
// - Source-select codes of MCAN, QSPI and SPI: 0x000 oscillator, 0x111 its
//   second output (40 MHz on this device), 0x222 and 0x333 the PLL ("clk.pll.hz",
//   0 while the PLL is off), 0x444 the slow clock (32768 Hz). RTI and watchdog:
//   0x000 oscillator, 0x111 external reference (40 MHz), 0x333 slow clock.
//   LIN, I2C and the UARTs always run from the crystal (40 MHz), whatever
//   their source bits hold. Any other code gives no clock (rate 0). Only the
//   low nibble of the divider field counts; rates are whole Hz, rounded down.
// - The CPU clock control is storage: the simulated core always runs at 160 MHz.
// - The clock status registers beside the clock-control registers are not modelled.
// - The domain lock protects APP_RTI_CLKCTL (which firmware writes under an
//   unlock); the other registers accept writes whatever the lock state.
#include <cinttypes>

#include "../soc_common/kick_lock.h"
#include "sim/models.h"
#include "sim/report.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x56040000u;
constexpr uint32_t kSize = 0x2000u;

// Register offsets.
constexpr uint32_t kAppCpuClkctl = 0x004;
constexpr uint32_t kAppCanClkctl = 0x00C;
constexpr uint32_t kAppSpiClkctl = 0x014;
constexpr uint32_t kAppQspiClkctl = 0x024;
constexpr uint32_t kTopssClkctl = 0x02C;
constexpr uint32_t kAppRtiClkctl = 0x034;
constexpr uint32_t kAppWdClkctl = 0x03C;
constexpr uint32_t kAppUart0Clkctl = 0x044;
constexpr uint32_t kAppUart1Clkctl = 0x04C;
constexpr uint32_t kAppI2cClkctl = 0x054;
constexpr uint32_t kAppLinClkctl = 0x05C;
constexpr uint32_t kIpcfgClkGate0 = 0x074;
constexpr uint32_t kIpcfgClkGate1 = 0x078;
constexpr uint32_t kIpcfgClkGate2 = 0x07C;
constexpr uint32_t kBlockReset0 = 0x080;
constexpr uint32_t kBlockReset2 = 0x088;
constexpr uint32_t kPowerMode = 0x090;
constexpr uint32_t kLock0Kick0 = 0x1008;
constexpr uint32_t kLock0Kick1 = 0x100C;

// Clock-control register fields.
constexpr uint32_t kClkctlGateMask = 0x0000000Fu;
constexpr uint32_t kClkctlSrcShift = 4;
constexpr uint32_t kClkctlSrcMask = 0xFFFu;
constexpr uint32_t kClkctlDivShift = 16;
constexpr uint32_t kClkctlDivMask = 0xFu;
constexpr uint32_t kClkctlGated = 7u;

constexpr uint32_t kBlockReset0Wdt = 0x00E00000u;
constexpr uint32_t kBlockReset2FrameTimer = 0x000001C0u;

constexpr uint32_t kPowerModeSleep = 1u << 0;
constexpr uint32_t kPowerModeLpds = 1u << 1;

// Clock sources.
constexpr uint64_t kOscHz = 40'000'000;
constexpr uint64_t kXrefHz = 40'000'000;
constexpr uint64_t kSlowHz = 32'768;

// The clock-control registers, by index.
enum Clkctl : uint8_t { kCpu, kCan, kSpi, kQspi, kTopss, kRti, kWd, kUart0, kUart1, kI2c, kLin, kClkctlCount, kNone };

Clkctl clkctl_index(uint32_t offset)
{
    switch (offset) {
    case kAppCpuClkctl: return kCpu;
    case kAppCanClkctl: return kCan;
    case kAppSpiClkctl: return kSpi;
    case kAppQspiClkctl: return kQspi;
    case kTopssClkctl: return kTopss;
    case kAppRtiClkctl: return kRti;
    case kAppWdClkctl: return kWd;
    case kAppUart0Clkctl: return kUart0;
    case kAppUart1Clkctl: return kUart1;
    case kAppI2cClkctl: return kI2c;
    case kAppLinClkctl: return kLin;
    default: return kNone;
    }
}

// How a peripheral's source-select code is decoded.
enum class Sources : uint8_t { kNone, kCrystal, kGroupA, kGroupB };

constexpr uint32_t field(uint32_t msb, uint32_t lsb) { return ((2u << (msb - lsb)) - 1u) << lsb; }

struct Module {
    const char *name;
    Clkctl clkctl;
    Sources sources;
    uint8_t gate_reg;  // IPCFGCLKGATE0, 1 or 2
    uint32_t gate_mask;
};

constexpr Module kModules[] = {
    {"mcan", kCan, Sources::kGroupA, 1, field(14, 12)},   {"lin", kLin, Sources::kCrystal, 1, field(17, 15)},
    {"qspi", kQspi, Sources::kGroupA, 0, field(5, 3)},    {"rti", kRti, Sources::kGroupB, 0, field(20, 18)},
    {"wdt", kWd, Sources::kGroupB, 0, field(23, 21)},     {"mcspia", kSpi, Sources::kGroupA, 1, field(8, 6)},
    {"mcspib", kSpi, Sources::kGroupA, 1, field(11, 9)},  {"i2c", kI2c, Sources::kCrystal, 0, field(29, 27)},
    {"uart0", kUart0, Sources::kCrystal, 1, field(2, 0)}, {"uart1", kUart1, Sources::kCrystal, 1, field(5, 3)},
    {"esm", kNone, Sources::kNone, 0, field(17, 15)},     {"edma", kNone, Sources::kNone, 0, field(14, 6)},
    {"crc", kNone, Sources::kNone, 1, field(23, 21)},     {"pwm", kNone, Sources::kNone, 1, field(20, 18)},
    {"gio", kNone, Sources::kNone, 2, field(2, 0)},       {"hwass", kNone, Sources::kNone, 2, field(8, 6)},
};
constexpr size_t kModuleCount = sizeof kModules / sizeof kModules[0];

// Gate fields without a peripheral of their own, gated out of reset too.
constexpr uint32_t kExtraGates[3] = {field(26, 24), field(26, 24), 0u};

constexpr uint32_t gate_reset_value(uint8_t reg)
{
    uint32_t value = kExtraGates[reg];
    for (const Module &m : kModules) {
        if (m.gate_reg == reg) {
            value |= m.gate_mask;
        }
    }
    return value;
}

class AppRcm : public Device {
public:
    AppRcm() : Device("app RCM"), lock_(RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY) {}

    // Finds the signals this block publishes and watches (once mapped).
    void attach()
    {
        for (size_t i = 0; i < kModuleCount; i++) {
            const std::string prefix = std::string("clk.") + kModules[i].name;
            hz_[i] = kModules[i].clkctl != kNone ? &bus().signal(prefix + ".hz") : nullptr;
            gate_[i] = &bus().signal(prefix + ".gate");
        }
        rst_wdt_ = &bus().signal("rst.wdt");
        rst_frame_timer_ = &bus().signal("rst.frame_timer");
        powermode_ = &bus().signal("pm.powermode");
        pll_hz_ = &bus().signal("clk.pll.hz");
        pll_hz_->watch([](void *self, uint64_t) { static_cast<AppRcm *>(self)->update(); }, this);
    }

    void reset() override
    {
        s_ = State{};
        for (uint32_t &c : s_.clkctl) {
            c = kClkctlGated;
        }
        s_.clkctl[kCpu] = 0;
        s_.clkctl[kTopss] = 0;
        for (uint8_t r = 0; r < 3; r++) {
            s_.ipcfg[r] = gate_reset_value(r);
        }
        lock_.reset();
        update();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kAppCpuClkctl:
        case kAppCanClkctl:
        case kAppSpiClkctl:
        case kAppQspiClkctl:
        case kTopssClkctl:
        case kAppRtiClkctl:
        case kAppWdClkctl:
        case kAppUart0Clkctl:
        case kAppUart1Clkctl:
        case kAppI2cClkctl:
        case kAppLinClkctl:
            return s_.clkctl[clkctl_index(offset)];
        case kIpcfgClkGate0:
            return s_.ipcfg[0];
        case kIpcfgClkGate1:
            return s_.ipcfg[1];
        case kIpcfgClkGate2:
            return s_.ipcfg[2];
        case kBlockReset0:
            return s_.blockreset0;
        case kBlockReset2:
            return s_.blockreset2;
        case kPowerMode:
            return s_.powermode;
        case kLock0Kick0:
            return lock_.read_kick0();
        case kLock0Kick1:
            return lock_.read_kick1();
        default:
            unknown_register(offset, size, false);
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kAppRtiClkctl:
            if (!lock_.unlocked()) {
                return;  // protected: refused while the domain is locked
            }
            s_.clkctl[kRti] = value;
            break;
        case kAppCpuClkctl:
        case kAppCanClkctl:
        case kAppSpiClkctl:
        case kAppQspiClkctl:
        case kTopssClkctl:
        case kAppWdClkctl:
        case kAppUart0Clkctl:
        case kAppUart1Clkctl:
        case kAppI2cClkctl:
        case kAppLinClkctl:
            s_.clkctl[clkctl_index(offset)] = value;
            break;
        case kIpcfgClkGate0:
            s_.ipcfg[0] = value;
            break;
        case kIpcfgClkGate1:
            s_.ipcfg[1] = value;
            break;
        case kIpcfgClkGate2:
            s_.ipcfg[2] = value;
            break;
        case kBlockReset0:
            s_.blockreset0 = value;
            break;
        case kBlockReset2:
            s_.blockreset2 = value;
            break;
        case kPowerMode:
            s_.powermode = value & (kPowerModeSleep | kPowerModeLpds);
            break;
        case kLock0Kick0:
            lock_.write_kick0(value);
            return;
        case kLock0Kick1:
            lock_.write_kick1(value);
            return;
        default:
            unknown_register(offset, size, true);
        }
        update();
    }

private:
    struct State {
        uint32_t clkctl[kClkctlCount] = {};
        uint32_t ipcfg[3] = {};
        uint32_t blockreset0 = 0;
        uint32_t blockreset2 = 0;
        uint32_t powermode = 0;
    };

    uint64_t source_hz(Sources sources, uint32_t code) const
    {
        const uint64_t pll = pll_hz_->value();
        switch (sources) {
        case Sources::kCrystal:
            return kOscHz;
        case Sources::kGroupA:
            switch (code) {
            case 0x000: return kOscHz;
            case 0x111: return kOscHz;
            case 0x222: return pll;
            case 0x333: return pll;
            case 0x444: return kSlowHz;
            default: return 0;
            }
        case Sources::kGroupB:
            switch (code) {
            case 0x000: return kOscHz;
            case 0x111: return kXrefHz;
            case 0x333: return kSlowHz;
            default: return 0;
            }
        default:
            return 0;
        }
    }

    // Publishes every clock rate, gate and block reset.
    void update()
    {
        for (size_t i = 0; i < kModuleCount; i++) {
            const Module &m = kModules[i];
            bool gated = (s_.ipcfg[m.gate_reg] & m.gate_mask) != 0;
            if (m.clkctl != kNone) {
                const uint32_t c = s_.clkctl[m.clkctl];
                gated = gated || (c & kClkctlGateMask) != 0;
                const uint32_t divider = ((c >> kClkctlDivShift) & kClkctlDivMask) + 1u;
                hz_[i]->set(source_hz(m.sources, (c >> kClkctlSrcShift) & kClkctlSrcMask) / divider);
            }
            gate_[i]->set(gated ? 1 : 0);
        }
        rst_wdt_->set((s_.blockreset0 & kBlockReset0Wdt) != 0 ? 1 : 0);
        rst_frame_timer_->set((s_.blockreset2 & kBlockReset2FrameTimer) != 0 ? 1 : 0);
        powermode_->set(s_.powermode);
    }

    State s_;
    soc::KickLock lock_;
    Signal *hz_[kModuleCount] = {};
    Signal *gate_[kModuleCount] = {};
    Signal *rst_wdt_ = nullptr;
    Signal *rst_frame_timer_ = nullptr;
    Signal *powermode_ = nullptr;
    Signal *pll_hz_ = nullptr;
};

void install(Machine &machine)
{
    AppRcm *rcm = new AppRcm();
    machine.bus().map_device(kBase, kSize, *rcm);
    rcm->attach();
}

}  // namespace

SIM_MODEL_INSTALLER(app_rcm, install);

}  // namespace sim
