// Enhanced PWM module at 0x57F7FC00 (16-bit registers): time base, counter
// compare, action qualifier and event trigger.
//
// Time base: the counter counts time-base clocks, the module clock (80 MHz)
// divided by 2k for a first divider code k (1 for code 0) and by 2^k for a
// second code k. It counts up (mode 0: 0 to period, period + 1 clocks), down
// (mode 1: period to 0) or up and down (mode 2: 0 to period and back, 2 x
// period clocks per cycle); mode 3 stops it. It runs while the mode is not 3,
// the period is not 0 and the module's clock gate ("clk.pwm.gate") is open; a
// change of the control or period register restarts it from 0 (counting up)
// with the new settings.
//
// Action qualifier: at counter zero, period, and compare A or B reached while
// counting up or down, each output takes the action of its action register
// (0 nothing, 1 low, 2 high, 3 toggle); events at one counter value act in
// the order zero, period, compare A, compare B.
//
// Event trigger: the interrupt source (1 counter zero, 2 counter period, 3
// either) counts events while the interrupt is enabled; at the prescale
// count (1 to 3; 0 counts nothing) the flag is set, unless it is still set,
// and the interrupt pulses device line 48 when the interrupt request select
// register (0x56060038, modelled here too) routes it (bits 7:6 = 2).
//
// Simplifications: compares load at once (the shadow registers are not
// modelled and their full bits read 0); a compare value of 0, or of the
// period and above, raises no compare event; sync, phase, emulation, dead band, chopper and trip zones
// are stored only (the outputs are the action qualifier's levels); event
// sources 4 to 7 raise nothing.
#include <cinttypes>

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/models/epwm.h"
#include "sim/report.h"

namespace sim {

namespace {

// Register offsets.
constexpr uint32_t kTimeBaseControl = 0x00;
constexpr uint32_t kTimeBasePeriod = 0x0A;
constexpr uint32_t kCompareControl = 0x0E;
constexpr uint32_t kCompareA = 0x12;
constexpr uint32_t kCompareB = 0x14;
constexpr uint32_t kActionA = 0x16;
constexpr uint32_t kActionB = 0x18;
constexpr uint32_t kDeadBandControl = 0x1E;
constexpr uint32_t kTripZoneSelect = 0x24;
constexpr uint32_t kEventSelect = 0x32;
constexpr uint32_t kEventPrescale = 0x34;
constexpr uint32_t kEventFlag = 0x36;
constexpr uint32_t kEventClear = 0x38;
constexpr uint32_t kChopperControl = 0x3C;

// Fields.
constexpr uint32_t kCtrMode = 0x3u;
constexpr uint32_t kModeUp = 0, kModeDown = 1, kModeUpDown = 2, kModeStop = 3;
constexpr uint32_t kDiv1Shift = 7, kDiv2Shift = 10, kDivMask = 7u;
constexpr uint32_t kTbCtlReset = kModeStop;
constexpr uint32_t kEtSource = 0x7u;
constexpr uint32_t kEtEnable = 0x8u;
constexpr uint32_t kEtPrescale = 0x3u;
constexpr uint32_t kEtFlag = 0x1u;
constexpr uint32_t kSourceZero = 1, kSourcePeriod = 2, kSourceZeroOrPeriod = 3;
constexpr uint32_t kIrqSelPwmShift = 6, kIrqSelPwmMask = 3u, kIrqSelPwm = 2u;

// Counter events, in the order they act at one counter value; the value is
// also the action field's index (2 bits each).
enum Kind : uint32_t { kZero = 0, kPeriod = 1, kCmpAUp = 2, kCmpADown = 3, kCmpBUp = 4, kCmpBDown = 5 };

// The interrupt request select register of the application subsystem.
class IrqReqSel : public Device {
public:
    IrqReqSel() : Device("APPSS_IRQ_REQ_SEL") {}
    void reset() override { value_ = 0; }
    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (offset != 0 || size != 4) {
            unknown_register(offset, size, false);
        }
        return value_;
    }
    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (offset != 0 || size != 4) {
            unknown_register(offset, size, true);
        }
        value_ = value;
    }
    bool pwm_routed() const { return ((value_ >> kIrqSelPwmShift) & kIrqSelPwmMask) == kIrqSelPwm; }

private:
    uint32_t value_ = 0;
};

class Epwm : public Device {
public:
    explicit Epwm(const IrqReqSel &sel) : Device("EPWM"), sel_(sel), event_(&Epwm::on_event, this) {}

    void connect()
    {
        gate_ = &bus().signal("clk.pwm.gate");
        gate_->watch(&Epwm::on_gate, this);
    }

    void reset() override
    {
        bus().scheduler().cancel(event_);
        state_ = State{};
        for (auto &h : history_) {
            h.clear();
        }
        interrupts_ = 0;
        running_ = false;
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 2) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kTimeBaseControl:
            return state_.tbctl;
        case kTimeBasePeriod:
            return state_.tbprd;
        case kCompareControl:
            return state_.cmpctl;  // shadow-full bits 8 and 9 read 0
        case kCompareA:
            return state_.cmp[0];
        case kCompareB:
            return state_.cmp[1];
        case kActionA:
            return state_.aq[0];
        case kActionB:
            return state_.aq[1];
        case kDeadBandControl:
            return state_.dbctl;
        case kTripZoneSelect:
            return state_.tzsel;
        case kEventSelect:
            return state_.etsel;
        case kEventPrescale:
            return state_.etps;
        case kEventFlag:
            return state_.etflg;
        case kEventClear:
            return 0;
        case kChopperControl:
            return state_.pcctl;
        default:
            unknown_register(offset, size, false);
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 2) {
            bad_width(offset, size);
        }
        value &= 0xFFFFu;
        switch (offset) {
        case kTimeBaseControl:
            state_.tbctl = value;
            restart();
            break;
        case kTimeBasePeriod:
            state_.tbprd = value;
            restart();
            break;
        case kCompareControl:
            state_.cmpctl = value & 0x5Fu;
            break;
        case kCompareA:
            state_.cmp[0] = value;
            reschedule();
            break;
        case kCompareB:
            state_.cmp[1] = value;
            reschedule();
            break;
        case kActionA:
            state_.aq[0] = value;
            break;
        case kActionB:
            state_.aq[1] = value;
            break;
        case kDeadBandControl:
            state_.dbctl = value;
            break;
        case kTripZoneSelect:
            state_.tzsel = value;
            break;
        case kEventSelect:
            state_.etsel = value;
            break;
        case kEventPrescale:
            state_.etps = value;
            break;
        case kEventFlag:
            break;  // read-only
        case kEventClear:
            if ((value & kEtFlag) != 0) {
                state_.etflg &= ~kEtFlag;
            }
            break;
        case kChopperControl:
            state_.pcctl = value;
            break;
        default:
            unknown_register(offset, size, true);
        }
    }

    const std::vector<epwm::Change> &history(uint32_t output) const
    {
        if (output > 1) {
            fail(Outcome::kModelError, "%s: there is no output %" PRIu32, name(), output);
        }
        return history_[output];
    }
    uint64_t interrupts() const { return interrupts_; }

private:
    struct State {
        uint32_t tbctl = kTbCtlReset;
        uint32_t tbprd = 0;
        uint32_t cmpctl = 0;
        uint32_t cmp[2] = {};
        uint32_t aq[2] = {};
        uint32_t dbctl = 0;
        uint32_t tzsel = 0;
        uint32_t etsel = 0;
        uint32_t etps = 0;
        uint32_t etflg = 0;
        uint32_t pcctl = 0;
        uint32_t et_count = 0;  // events counted towards the prescale
        bool out[2] = {};
    };
    // A counter event at a position (time-base clocks from the cycle's start).
    struct Point {
        uint64_t at;
        Kind kind;
    };

    uint32_t mode() const { return state_.tbctl & kCtrMode; }
    uint64_t tb_hz() const
    {
        const uint32_t k1 = (state_.tbctl >> kDiv1Shift) & kDivMask;
        const uint32_t k2 = (state_.tbctl >> kDiv2Shift) & kDivMask;
        return epwm::kModuleClockHz / ((k1 == 0 ? 1u : 2u * k1) << k2);
    }
    uint64_t cycle() const
    {
        const uint64_t prd = state_.tbprd;
        return mode() == kModeUpDown ? 2 * prd : prd + 1;
    }
    bool should_run() const { return mode() != kModeStop && state_.tbprd != 0 && gate_->value() == 0; }

    // The counter events of one cycle in order of position.
    uint32_t points(Point *p) const
    {
        const uint64_t prd = state_.tbprd;
        uint32_t n = 0;
        switch (mode()) {
        case kModeUp:
            p[n++] = {0, kZero};
            for (uint32_t c = 0; c < 2; c++) {
                if (state_.cmp[c] > 0 && state_.cmp[c] < prd) {
                    p[n++] = {state_.cmp[c], c == 0 ? kCmpAUp : kCmpBUp};
                }
            }
            p[n++] = {prd, kPeriod};
            break;
        case kModeDown:
            p[n++] = {0, kPeriod};
            for (uint32_t c = 0; c < 2; c++) {
                if (state_.cmp[c] > 0 && state_.cmp[c] < prd) {
                    p[n++] = {prd - state_.cmp[c], c == 0 ? kCmpADown : kCmpBDown};
                }
            }
            p[n++] = {prd, kZero};
            break;
        default:  // up and down
            p[n++] = {0, kZero};
            for (uint32_t c = 0; c < 2; c++) {
                if (state_.cmp[c] > 0 && state_.cmp[c] < prd) {
                    p[n++] = {state_.cmp[c], c == 0 ? kCmpAUp : kCmpBUp};
                }
            }
            p[n++] = {prd, kPeriod};
            for (uint32_t c = 0; c < 2; c++) {
                if (state_.cmp[c] > 0 && state_.cmp[c] < prd) {
                    p[n++] = {2 * prd - state_.cmp[c], c == 0 ? kCmpADown : kCmpBDown};
                }
            }
            break;
        }
        // Insertion sort keeps same-position events in kind order.
        for (uint32_t i = 1; i < n; i++) {
            for (uint32_t j = i; j > 0 && (p[j].at < p[j - 1].at || (p[j].at == p[j - 1].at && p[j].kind < p[j - 1].kind));
                 j--) {
                const Point t = p[j];
                p[j] = p[j - 1];
                p[j - 1] = t;
            }
        }
        return n;
    }

    // The counter starts again from 0 now, or stops.
    void restart()
    {
        bus().scheduler().cancel(event_);
        running_ = should_run();
        if (!running_) {
            return;
        }
        origin_ = bus().now();
        hz_ = tb_hz();
        next_tick_ = 0;
        schedule_from(0);
    }

    // Keeps the counter going, with the events at or after the next clock.
    void reschedule()
    {
        if (!running_) {
            return;
        }
        bus().scheduler().cancel(event_);
        schedule_from(clock_ticks_at(bus().now() - origin_, hz_) + 1);
    }

    // Arms the event at the first counter event at or after tick `from` (ticks since origin).
    void schedule_from(uint64_t from)
    {
        Point p[8];
        const uint32_t n = points(p);
        const uint64_t len = cycle();
        const uint64_t base = from / len * len;
        uint64_t tick = 0;
        bool found = false;
        for (uint32_t i = 0; i < n && !found; i++) {
            if (base + p[i].at >= from) {
                tick = base + p[i].at;
                found = true;
            }
        }
        if (!found) {
            tick = base + len + p[0].at;
        }
        next_tick_ = tick;
        bus().scheduler().schedule(event_, origin_ + time_of_clock_tick(tick, hz_));
    }

    static void on_event(void *self, Time) { static_cast<Epwm *>(self)->counter_event(); }

    void counter_event()
    {
        Point p[8];
        const uint32_t n = points(p);
        const uint64_t len = cycle();
        const uint64_t pos = next_tick_ % len;
        for (uint32_t i = 0; i < n; i++) {
            if (p[i].at == pos) {
                act(p[i].kind);
            }
        }
        schedule_from(next_tick_ + 1);
    }

    void act(Kind kind)
    {
        for (uint32_t o = 0; o < 2; o++) {
            const uint32_t action = (state_.aq[o] >> (2 * kind)) & 3u;
            const bool before = state_.out[o];
            bool after = before;
            switch (action) {
            case 1:
                after = false;
                break;
            case 2:
                after = true;
                break;
            case 3:
                after = !before;
                break;
            default:
                break;
            }
            if (after != before) {
                state_.out[o] = after;
                history_[o].push_back({bus().now(), after});
            }
        }
        const uint32_t source = state_.etsel & kEtSource;
        const bool counted = (kind == kZero && (source == kSourceZero || source == kSourceZeroOrPeriod)) ||
                             (kind == kPeriod && (source == kSourcePeriod || source == kSourceZeroOrPeriod));
        const uint32_t prescale = state_.etps & kEtPrescale;
        if (!counted || (state_.etsel & kEtEnable) == 0 || prescale == 0) {
            return;
        }
        if (++state_.et_count < prescale) {
            return;
        }
        state_.et_count = 0;
        if ((state_.etflg & kEtFlag) != 0) {
            return;  // no new interrupt until the flag is cleared
        }
        state_.etflg |= kEtFlag;
        if (sel_.pwm_routed()) {
            interrupts_++;
            bus().pulse_irq(epwm::kLine);
        }
    }

    static void on_gate(void *self, uint64_t)
    {
        Epwm &m = *static_cast<Epwm *>(self);
        if (m.should_run() != m.running_) {
            m.restart();
        }
    }

    const IrqReqSel &sel_;
    Signal *gate_ = nullptr;
    State state_;
    std::vector<epwm::Change> history_[2];
    uint64_t interrupts_ = 0;
    bool running_ = false;
    Time origin_ = 0;      // when the counter (re)started at 0
    uint64_t hz_ = 1;      // the time-base clock since then
    uint64_t next_tick_ = 0;
    Event event_;
};

Epwm *g_epwm = nullptr;

void install(Machine &machine)
{
    static IrqReqSel sel;
    static Epwm epwm(sel);
    g_epwm = &epwm;
    machine.bus().map_device(epwm::kIrqReqSelAddr, 4, sel);
    machine.bus().map_device(epwm::kBase, epwm::kSize, epwm);
    epwm.connect();
}

Epwm &model()
{
    if (g_epwm == nullptr) {
        fail(Outcome::kModelError, "EPWM: the model is not installed");
    }
    return *g_epwm;
}

}  // namespace

namespace epwm {

const std::vector<Change> &history(uint32_t output) { return model().history(output); }
uint64_t interrupts() { return model().interrupts(); }

Waveform measure(uint32_t output, Time from, Time to)
{
    const std::vector<Change> &h = model().history(output);
    Waveform w{0, 0};
    bool level = false;
    Time since = from;
    for (const Change &c : h) {
        if (c.at >= to) {
            break;
        }
        if (c.at >= from) {
            if (level) {
                w.high += c.at - since;
            }
            if (c.level) {
                w.rising_edges++;
            }
            since = c.at;
        }
        level = c.level;
    }
    if (level) {
        w.high += to - since;
    }
    return w;
}

}  // namespace epwm

SIM_MODEL_INSTALLER(epwm, install);

}  // namespace sim
