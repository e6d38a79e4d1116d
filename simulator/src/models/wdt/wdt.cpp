// Windowed digital watchdog of the RTI instance at 0x56F7F400.
//
// Writing the enable value 0xA98559DA to the control register (RTIDWDCTRL)
// starts the watchdog; nothing stops it again but a device reset. Started or
// serviced, its down-counter (RTIDWDCNTR) holds (preload + 1) x 8192 - 1,
// preload being RTIDWDPRLD bits 11:0, and counts the input clock
// ("clk.wdt.hz") down. The service is the key 0xE51A followed by 0xA35C in
// RTIWDKEY bits 15:0; a service while the counter is still above the window
// boundary, (preload x 8192 + 8191) >> shift with the shift of the window
// code in RTIWWDSIZECTRL (0x5: 0, 0x50: 1, 0x500: 2, 0x5000: 3, 0x50000: 4,
// 0x500000: 5), is a window violation. At expiry (the counter passing 0) or
// a violation the reaction in RTIWWDRXNCTRL bits 3:0 follows:
//   0x5: a device reset ("system.reset_request"), if the top PRCM routes the
//        watchdog to the warm reset ("wdt.warm_reset_en"); otherwise none;
//   0xA: an error event: "esm.group1.2" pulses (the error-signalling
//        module's group-1 error 2), and the counter reloads and runs on.
// RTIWDSTATUS: bit 5 expiry, bit 4 window violation (write 1 to clear).
// While the reset field of the clock and reset module holds the block in
// reset ("rst.wdt") the watchdog is stopped and back at its reset state.
//
// Simplifications: the input clock rate is sampled when the counter
// (re)loads; a gated or absent clock stops nothing (the rate at the load
// counts). Wrong keys are ignored; a key sequence restarts with each
// 0xE51A. The global control's debug bit is storage (there is no debugger).
// Other enable values written to the control register are ignored.
#include "sim/machine.h"
#include "sim/models.h"
#include "sim/report.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x56F7F400u;
constexpr uint32_t kSize = 0x100u;

// Register offsets.
constexpr uint32_t kRtiGctrl = 0x00;
constexpr uint32_t kRtiDwdCtrl = 0x90;
constexpr uint32_t kRtiDwdPrld = 0x94;
constexpr uint32_t kRtiWdStatus = 0x98;
constexpr uint32_t kRtiWdKey = 0x9C;
constexpr uint32_t kRtiDwdCntr = 0xA0;
constexpr uint32_t kRtiWwdRxnCtrl = 0xA4;
constexpr uint32_t kRtiWwdSizeCtrl = 0xA8;

constexpr uint32_t kEnableKey = 0xA98559DAu;
constexpr uint32_t kServiceKey1 = 0xE51Au;
constexpr uint32_t kServiceKey2 = 0xA35Cu;
constexpr uint32_t kPreloadMask = 0xFFFu;
constexpr uint32_t kPreloadStep = 8192u;
constexpr uint32_t kGctrlDebug = 1u << 15;
constexpr uint32_t kReactionMask = 0xFu;
constexpr uint32_t kReactionReset = 0x5u;
constexpr uint32_t kReactionError = 0xAu;
constexpr uint32_t kStatusExpired = 1u << 5;
constexpr uint32_t kStatusViolation = 1u << 4;
constexpr uint32_t kStatusMask = kStatusExpired | kStatusViolation;

uint32_t window_shift(uint32_t code)
{
    switch (code) {
    case 0x50u:
        return 1;
    case 0x500u:
        return 2;
    case 0x5000u:
        return 3;
    case 0x50000u:
        return 4;
    case 0x500000u:
        return 5;
    default:  // 0x5 (100 %) and unknown codes: always open
        return 0;
    }
}

class Wdt : public Device {
public:
    Wdt() : Device("watchdog"), expiry_(on_expiry, this) {}

    void attach()
    {
        reset_request_ = &bus().signal("system.reset_request");
        warm_reset_en_ = &bus().signal("wdt.warm_reset_en");
        esm_error_ = &bus().signal("esm.group1.2");
        clock_hz_ = &bus().signal("clk.wdt.hz");
        bus().signal("rst.wdt").watch(on_block_reset, this);
    }

    void reset() override
    {
        bus().scheduler().cancel(expiry_);
        s_ = State{};
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kRtiGctrl:
            return s_.gctrl;
        case kRtiDwdCtrl:
            return s_.running ? kEnableKey : 0x5312ACEDu;  // the disabled-state value
        case kRtiDwdPrld:
            return s_.preload;
        case kRtiWdStatus:
            return s_.status;
        case kRtiWdKey:
            return s_.key;
        case kRtiDwdCntr:
            return counter();
        case kRtiWwdRxnCtrl:
            return s_.reaction;
        case kRtiWwdSizeCtrl:
            return s_.window;
        default:
            unknown_register(offset, size, false);
        }
    }

    // Reads have no effect; only the down-counter moves between events (its
    // expiry is one).
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        if (size != 4) {
            return 0;
        }
        switch (offset) {
        case kRtiGctrl:
        case kRtiDwdCtrl:
        case kRtiDwdPrld:
        case kRtiWdStatus:
        case kRtiWdKey:
        case kRtiWwdRxnCtrl:
        case kRtiWwdSizeCtrl:
            return kNever;
        case kRtiDwdCntr:
            return counter_changes_at();
        default:
            return 0;
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kRtiGctrl:
            s_.gctrl = value & kGctrlDebug;
            return;
        case kRtiDwdCtrl:
            if (value == kEnableKey && !s_.running) {
                s_.running = true;
                reload();
            }
            return;
        case kRtiDwdPrld:
            s_.preload = value & kPreloadMask;  // takes effect at the next load
            return;
        case kRtiWdStatus:
            s_.status &= ~(value & kStatusMask);
            return;
        case kRtiWdKey:
            s_.key = value & 0xFFFFu;
            key(s_.key);
            return;
        case kRtiDwdCntr:
            return;  // read only
        case kRtiWwdRxnCtrl:
            s_.reaction = value & kReactionMask;
            return;
        case kRtiWwdSizeCtrl:
            s_.window = value;
            return;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    struct State {
        uint32_t gctrl = 0;
        uint32_t preload = kPreloadMask;
        uint32_t status = 0;
        uint32_t key = 0;
        uint32_t reaction = kReactionReset;
        uint32_t window = 0x5u;
        bool running = false;
        bool key1_seen = false;
        uint64_t hz = 0;          // input clock rate sampled at the last load
        uint64_t load_tick = 0;   // input clock tick of the last load
        uint32_t load_value = 0;  // counter value at the last load
    };

    uint32_t counter() const
    {
        if (!s_.running || s_.hz == 0) {
            return s_.running ? s_.load_value : 0;
        }
        const uint64_t elapsed = clock_ticks_at(bus().now(), s_.hz) - s_.load_tick;
        return elapsed >= s_.load_value ? 0u : s_.load_value - static_cast<uint32_t>(elapsed);
    }

    // When the counter next steps: at the next input clock tick while it
    // runs and is above 0 (at 0 it waits for the expiry event).
    Time counter_changes_at() const
    {
        if (!s_.running || s_.hz == 0 || counter() == 0) {
            return kNever;
        }
        return time_of_clock_tick(clock_ticks_at(bus().now(), s_.hz) + 1, s_.hz);
    }

    void reload()
    {
        Scheduler &sched = bus().scheduler();
        sched.cancel(expiry_);
        s_.hz = clock_hz_->value();
        s_.load_value = (s_.preload + 1) * kPreloadStep - 1;
        if (s_.hz == 0) {
            return;  // no input clock: the counter stands
        }
        s_.load_tick = clock_ticks_at(bus().now(), s_.hz);
        sched.schedule(expiry_, time_of_clock_tick(s_.load_tick + s_.load_value + 1, s_.hz));
    }

    void key(uint32_t value)
    {
        if (value == kServiceKey1) {
            s_.key1_seen = true;
            return;
        }
        const bool service = value == kServiceKey2 && s_.key1_seen;
        s_.key1_seen = false;
        if (!service || !s_.running) {
            return;
        }
        const uint32_t boundary = (s_.preload * kPreloadStep + (kPreloadStep - 1)) >> window_shift(s_.window);
        if (counter() > boundary) {
            s_.status |= kStatusViolation;
            react();
            return;
        }
        reload();
    }

    void react()
    {
        if (s_.reaction == kReactionReset) {
            if (warm_reset_en_->value() != 0) {
                reset_request_->set(Machine::kResetByWatchdog);
                reset_request_->set(0);
            }
            return;  // without the routing nothing happens
        }
        if (s_.reaction == kReactionError) {
            esm_error_->set(1);
            esm_error_->set(0);
            reload();
        }
        // other reaction codes: no reaction
    }

    static void on_expiry(void *self, Time)
    {
        Wdt *w = static_cast<Wdt *>(self);
        w->s_.status |= kStatusExpired;
        w->react();
    }

    static void on_block_reset(void *self, uint64_t value)
    {
        if (value != 0) {
            static_cast<Wdt *>(self)->reset();
        }
    }

    State s_;
    Event expiry_;
    Signal *reset_request_ = nullptr;
    Signal *warm_reset_en_ = nullptr;
    Signal *esm_error_ = nullptr;
    Signal *clock_hz_ = nullptr;
};

void install(Machine &machine)
{
    Wdt *wdt = new Wdt();
    machine.bus().map_device(kBase, kSize, *wdt);
    wdt->attach();
}

}  // namespace

SIM_MODEL_INSTALLER(wdt, install);

}  // namespace sim
