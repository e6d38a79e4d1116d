// Top power, reset and clock manager (PRCM) at 0x5A040000.
//
// Modelled: the RTC counter (RTC_COUNT_MSB/_LSB), a 64-bit count of the
// 32768 Hz slow clock since power-on, derived from virtual time; the radar
// front end's wake-up status (always idle: bit 17 set); the accelerator power
// handshake (PSCON_HWA_PD_EN bit 8 acknowledges HWA_PWR_REQ_PARAM bit 12);
// the domain lock; and as plain storage the wake-up source enables and their
// input selection, the sleep-counter end value, the resume address with its
// check nibble, the RAM retention and power-switch controls, the watchdog
// reset enable, the accelerator memory sharing, the LDO clock control and the
// word holding the address of the radar ROM's driver-data record.
//
// Out of reset the accelerator is powered (HWA_PWR_REQ_PARAM bits 12 and 11
// set) and CLK_CTRL_REG1_LDO_CLKTOP bits 15:13 hold 7.
//
// Low-power deep sleep (sim/models/power.h): a wait for interrupt with
// SLEEPDEEP while POWERMODE (application RCM, published as "pm.powermode")
// requests LPDS or sleep powers the device down, unless the wait would end
// at once (an exception pending that would be taken with PRIMASK clear):
// then the core does not suspend and nothing powers down. Every block outside the
// always-on domain (this one, the e-fuses, the boot information) is reset,
// and so are the local RAM banks not retained. The device wakes when an
// enabled source of WU_SOURCE_EN fires: the sleep counter (bit 0) once
// SLEEP_COUNTER_END[20:0] slow-clock ticks have passed since the entry, or
// the UART (bit 1) while a character waits on the console UART's receive
// line. The boot information then reads reset cause 3 (deep sleep) with the
// source's bit (10 + source number), published as "pm.boot_info", and the
// core resumes at PC_REGISTER3.
//
// Simplifications: the power acknowledge follows the request at once; sleep
// is entered like LPDS; the SPI chip-select, GPIO/SYNC-IO, RTC and FRC wake-up
// sources never fire; the character that wakes the device is lost (the UART
// is off), later ones are received once the UART runs again; retention of local RAM
// (0x00400000, 768 KiB) is taken as six banks of 128 KiB:
// PSCON_APP_PD_RAM_STATE bits 2:0 banks 0 to 2, PSCON_APP_PD_RAM_GRP1_STATE
// bits 1:0 banks 3 and 4, PSCON_APP_PD_RAM_GRP2_STATE bit 0 bank 5 (a set
// bit retains the bank; a lost bank reads 0); the other RAMs are not
// modelled. The domain lock protects none of the modelled registers
// (firmware writes them without an unlock); writes to the read-only status
// and counter registers are ignored.
//
// Signals: "wdt.warm_reset_en" follows RST_WDT_RESET_EN bit 0 (1 while the
// watchdog's reset reaction resets the device).
#include <cinttypes>
#include <cstring>

#include "../soc_common/kick_lock.h"
#include "sim/machine.h"
#include "sim/models.h"
#include "sim/models/power.h"
#include "sim/models/uart.h"
#include "sim/report.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x5A040000u;
constexpr uint32_t kSize = 0x2000u;

// Register offsets.
constexpr uint32_t kHwaPwrReqParam = 0x010;
constexpr uint32_t kReleasePause = 0x01C;
constexpr uint32_t kSleepCounterEnd = 0x030;
constexpr uint32_t kWuSourceEn = 0x034;
constexpr uint32_t kRadarWakeupStatus = 0x03C;
constexpr uint32_t kRtcCountLsb = 0x04C;
constexpr uint32_t kRtcCountMsb = 0x050;
constexpr uint32_t kPcRegister1 = 0x054;
constexpr uint32_t kPcRegister2 = 0x058;
constexpr uint32_t kPcRegister3 = 0x05C;
constexpr uint32_t kRomDriverData = 0x070;
constexpr uint32_t kWakeupIoMuxSel = 0x074;
constexpr uint32_t kPmsBgapDisHibernate = 0x43C;
constexpr uint32_t kPsconHwaPdEn = 0x45C;
constexpr uint32_t kPsconTestDbgPdEn = 0x460;
constexpr uint32_t kPsconAppPdRamState = 0x464;
constexpr uint32_t kPsconAppPdRamGrp1State = 0x468;
constexpr uint32_t kPsconAppPdRamGrp2State = 0x46C;
constexpr uint32_t kPsconHwaPdRamGrp3State = 0x470;
constexpr uint32_t kPsconFecPdRamState = 0x474;
constexpr uint32_t kPsconFecPdRamGrp4State = 0x478;
constexpr uint32_t kPsconDftrtaOverride = 0x48C;
constexpr uint32_t kRstWdtResetEn = 0x4C8;
constexpr uint32_t kHwaPdMemShareReg = 0x500;
constexpr uint32_t kClkCtrlReg1LdoClktop = 0x520;
constexpr uint32_t kLock0Kick0 = 0x1008;
constexpr uint32_t kLock0Kick1 = 0x100C;

constexpr uint32_t kHwaPwrReq = 1u << 12;
constexpr uint32_t kHwaPwrReqParamReset = (1u << 12) | (1u << 11);
constexpr uint32_t kHwaPdEnAck = 1u << 8;
constexpr uint32_t kRadarIdle = 1u << 17;
constexpr uint32_t kLdoClktopReset = 0x0000E000u;

constexpr uint64_t kSlowClockHz = 32'768;

// POWERMODE requests (application RCM).
constexpr uint64_t kPowerModeSleep = 1u << 0;
constexpr uint64_t kPowerModeLpds = 1u << 1;

// WU_SOURCE_EN sources and the fields of the other low-power registers.
constexpr uint32_t kWakeSleepCounter = 1u << 0;
constexpr uint32_t kWakeUart = 1u << 1;
constexpr uint32_t kSleepCounterEndMask = 0x001FFFFFu;
constexpr uint32_t kPcCheckShift = 16;
constexpr uint32_t kPcCheckMask = 0xFu << kPcCheckShift;

// Boot information: reset cause in bits 3:0, wake-up source bits from bit 10.
constexpr uint32_t kBootCauseDeepSleep = 3u;
constexpr uint32_t kBootWakeShift = 10;

constexpr uint32_t kRamBankSize = 0x20000u;
constexpr uint32_t kRamBanks = 6;

class TopPrcm : public Device {
public:
    TopPrcm() : Device("top PRCM"), lock_(RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY) {}

    void attach()
    {
        wdt_reset_en_ = &bus().signal("wdt.warm_reset_en");
        powermode_ = &bus().signal("pm.powermode");
        boot_info_ = &bus().signal("pm.boot_info");
    }

    // The always-on domain keeps its state through deep sleep.
    void deep_sleep_reset() override {}

    bool deep_sleep_requested() const { return (powermode_->value() & (kPowerModeSleep | kPowerModeLpds)) != 0; }

    void power_down()
    {
        sleep_entry_ = bus().now();
        asleep_ = true;
        bus().deep_sleep_reset_devices();
        clear_lost_ram_banks();
    }

    Time wake_time() const
    {
        if ((s_.wu_source_en & kWakeUart) != 0 && uarts::console(1).pending_input() > 0) {
            return bus().now();
        }
        if ((s_.wu_source_en & kWakeSleepCounter) != 0) {
            const uint64_t end = clock_ticks_at(sleep_entry_, kSlowClockHz) + (s_.sleep_counter_end & kSleepCounterEndMask);
            const Time at = time_of_clock_tick(end, kSlowClockHz);
            return at > bus().now() ? at : bus().now();
        }
        return kNever;
    }

    // Asleep with the console UART's line as an enabled wake-up source.
    bool console_line_wakes() const { return asleep_ && (s_.wu_source_en & kWakeUart) != 0; }

    uint32_t wake()
    {
        asleep_ = false;
        uint32_t source = kWakeSleepCounter;
        if ((s_.wu_source_en & kWakeUart) != 0 && uarts::console(1).pending_input() > 0) {
            source = kWakeUart;
            // The UART was off: the character that woke the device is lost.
            uint8_t byte;
            uint32_t errors;
            (void)uarts::console(1).next_input(&byte, &errors);
        }
        boot_info_->set(kBootCauseDeepSleep | (source << kBootWakeShift));
        const uint32_t pc = s_.pc_register[2];
        uint32_t nibble = 0;
        for (uint32_t shift = 0; shift < 32; shift += 4) {
            nibble ^= (pc >> shift) & 0xFu;
        }
        if (((s_.pc_register[0] & kPcCheckMask) >> kPcCheckShift) != nibble) {
            fail(Outcome::kModelError, "%s: resume address 0x%08" PRIX32 " does not match its check nibble in PC_REGISTER1",
                 name(), pc);
        }
        return pc;
    }

    void reset() override
    {
        s_ = State{};
        asleep_ = false;
        lock_.reset();
        if (wdt_reset_en_ != nullptr) {
            wdt_reset_en_->set(0);
        }
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kHwaPwrReqParam:
            return s_.hwa_pwr_req_param;
        case kReleasePause:
            return s_.release_pause;
        case kSleepCounterEnd:
            return s_.sleep_counter_end;
        case kWuSourceEn:
            return s_.wu_source_en;
        case kRadarWakeupStatus:
            return kRadarIdle;
        case kRtcCountLsb:
            return static_cast<uint32_t>(rtc_count());
        case kRtcCountMsb:
            return static_cast<uint32_t>(rtc_count() >> 32);
        case kPcRegister1:
            return s_.pc_register[0];
        case kPcRegister2:
            return s_.pc_register[1];
        case kPcRegister3:
            return s_.pc_register[2];
        case kRomDriverData:
            return s_.rom_driver_data;
        case kWakeupIoMuxSel:
            return s_.wakeup_io_mux_sel;
        case kPmsBgapDisHibernate:
            return s_.pms_bgap_dis_hibernate;
        case kPsconHwaPdEn:
            return (s_.pscon_hwa_pd_en & ~kHwaPdEnAck) | ((s_.hwa_pwr_req_param & kHwaPwrReq) ? kHwaPdEnAck : 0u);
        case kPsconTestDbgPdEn:
            return s_.pscon_test_dbg_pd_en;
        case kPsconAppPdRamState:
            return s_.ram_state[0];
        case kPsconAppPdRamGrp1State:
            return s_.ram_state[1];
        case kPsconAppPdRamGrp2State:
            return s_.ram_state[2];
        case kPsconHwaPdRamGrp3State:
            return s_.ram_state[3];
        case kPsconFecPdRamState:
            return s_.ram_state[4];
        case kPsconFecPdRamGrp4State:
            return s_.ram_state[5];
        case kPsconDftrtaOverride:
            return s_.pscon_dftrta_override;
        case kRstWdtResetEn:
            return s_.rst_wdt_reset_en;
        case kHwaPdMemShareReg:
            return s_.hwa_pd_mem_share;
        case kClkCtrlReg1LdoClktop:
            return s_.ldo_clktop;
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
        case kHwaPwrReqParam:
            s_.hwa_pwr_req_param = value;
            return;
        case kReleasePause:
            s_.release_pause = value;
            return;
        case kSleepCounterEnd:
            s_.sleep_counter_end = value;
            return;
        case kWuSourceEn:
            s_.wu_source_en = value;
            return;
        case kRadarWakeupStatus:
        case kRtcCountLsb:
        case kRtcCountMsb:
            return;  // read only
        case kPcRegister1:
            s_.pc_register[0] = value;
            return;
        case kPcRegister2:
            s_.pc_register[1] = value;
            return;
        case kPcRegister3:
            s_.pc_register[2] = value;
            return;
        case kRomDriverData:
            s_.rom_driver_data = value;
            return;
        case kWakeupIoMuxSel:
            s_.wakeup_io_mux_sel = value;
            return;
        case kPmsBgapDisHibernate:
            s_.pms_bgap_dis_hibernate = value;
            return;
        case kPsconHwaPdEn:
            s_.pscon_hwa_pd_en = value & ~kHwaPdEnAck;  // the acknowledge bit is read only
            return;
        case kPsconTestDbgPdEn:
            s_.pscon_test_dbg_pd_en = value;
            return;
        case kPsconAppPdRamState:
            s_.ram_state[0] = value;
            return;
        case kPsconAppPdRamGrp1State:
            s_.ram_state[1] = value;
            return;
        case kPsconAppPdRamGrp2State:
            s_.ram_state[2] = value;
            return;
        case kPsconHwaPdRamGrp3State:
            s_.ram_state[3] = value;
            return;
        case kPsconFecPdRamState:
            s_.ram_state[4] = value;
            return;
        case kPsconFecPdRamGrp4State:
            s_.ram_state[5] = value;
            return;
        case kPsconDftrtaOverride:
            s_.pscon_dftrta_override = value;
            return;
        case kRstWdtResetEn:
            s_.rst_wdt_reset_en = value;
            wdt_reset_en_->set(value & 1u);
            return;
        case kHwaPdMemShareReg:
            s_.hwa_pd_mem_share = value;
            return;
        case kClkCtrlReg1LdoClktop:
            s_.ldo_clktop = value;
            return;
        case kLock0Kick0:
            lock_.write_kick0(value);
            return;
        case kLock0Kick1:
            lock_.write_kick1(value);
            return;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    struct State {
        uint32_t hwa_pwr_req_param = kHwaPwrReqParamReset;
        uint32_t release_pause = 0;
        uint32_t sleep_counter_end = 0;
        uint32_t wu_source_en = 0;
        uint32_t pc_register[3] = {};
        uint32_t rom_driver_data = 0;
        uint32_t wakeup_io_mux_sel = 0;
        uint32_t pms_bgap_dis_hibernate = 0;
        uint32_t pscon_hwa_pd_en = 0;
        uint32_t pscon_test_dbg_pd_en = 0;
        uint32_t ram_state[6] = {};
        uint32_t pscon_dftrta_override = 0;
        uint32_t rst_wdt_reset_en = 0;
        uint32_t hwa_pd_mem_share = 0;
        uint32_t ldo_clktop = kLdoClktopReset;
    };

    uint64_t rtc_count() const { return clock_ticks_at(bus().now(), kSlowClockHz); }

    bool bank_retained(uint32_t bank) const
    {
        if (bank < 3) {
            return ((s_.ram_state[0] >> bank) & 1u) != 0;
        }
        if (bank < 5) {
            return ((s_.ram_state[1] >> (bank - 3)) & 1u) != 0;
        }
        return (s_.ram_state[2] & 1u) != 0;
    }

    void clear_lost_ram_banks()
    {
        uint8_t *ram = bus().memory_pointer(kLocalRamBase, kLocalRamSize);
        for (uint32_t bank = 0; bank < kRamBanks; ++bank) {
            if (!bank_retained(bank)) {
                std::memset(ram + bank * kRamBankSize, 0, kRamBankSize);
            }
        }
    }

    State s_;
    soc::KickLock lock_;
    Signal *wdt_reset_en_ = nullptr;
    Signal *powermode_ = nullptr;
    Signal *boot_info_ = nullptr;
    Time sleep_entry_ = 0;
    bool asleep_ = false;  // powered down, until the wake-up
};

TopPrcm *g_prcm = nullptr;

void install(Machine &machine)
{
    TopPrcm *prcm = new TopPrcm();
    g_prcm = prcm;
    machine.bus().map_device(kBase, kSize, *prcm);
    prcm->attach();
}

}  // namespace

SIM_MODEL_INSTALLER(top_prcm, install);

namespace power {

bool deep_sleep_requested() { return g_prcm->deep_sleep_requested(); }
void power_down() { g_prcm->power_down(); }
Time wake_time() { return g_prcm->wake_time(); }
uint32_t wake() { return g_prcm->wake(); }
bool console_line_wakes() { return g_prcm->console_line_wakes(); }

}  // namespace power

}  // namespace sim
