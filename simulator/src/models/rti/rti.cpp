// Real-time-interrupt timer (RTI): two counter blocks, four compares and the
// interrupt flags.
//
// Each counter block has an up-counter (UCn) that counts input clocks from 0
// to its compare-up value (CPUCn) and then wraps, incrementing the
// free-running counter (FRCn); so one FRC step takes CPUCn + 1 clocks. The
// counters are derived from virtual time while the block runs: its GCTRL bit n
// set and the RTI's clock gate in the clock and reset module ("clk.rti.gate")
// open. A gated RTI gets no input clock: its counters hold, no compare or
// overflow falls due, and they go on from where they held once it opens.
// Reading FRCn latches UCn; a UCn read returns the latched value (or the live
// one if FRCn was not read since UCn was last written). Compare x watches the
// FRC of the block selected in COMPCTRL: when that FRC steps to COMPx, flag x
// is set and UDCPx is added to COMPx. An FRC stepping from 0xFFFFFFFF to 0
// sets its overflow flag.
//
// Simplifications: an up-counter value above the compare-up value (written,
// or left by lowering CPUCn) counts modulo CPUCn + 1 instead of running on to
// the 32-bit wrap first; the input clock is the 40 MHz crystal whatever the
// clock and reset module selects (only its gate is honoured); the registers
// answer while the clock is gated; of the interrupt
// requests only compare 0 drives a device line (43, level: flag AND enable);
// the other compares and the overflows set their flags only, as the kit uses
// none of their lines. Time-base, capture and watchdog registers are absent.
#include <cinttypes>

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/models/rti.h"
#include "sim/report.h"

namespace sim {

namespace {

// Register offsets.
constexpr uint32_t kGctrl = 0x00;
constexpr uint32_t kCompctrl = 0x0C;
constexpr uint32_t kFrc0 = 0x10;      // block n: kFrc0 + 0x20 * n
constexpr uint32_t kUc0 = 0x14;       // block n: kUc0 + 0x20 * n
constexpr uint32_t kCpuc0 = 0x18;     // block n: kCpuc0 + 0x20 * n
constexpr uint32_t kBlockStride = 0x20;
constexpr uint32_t kComp0 = 0x50;     // compare x: kComp0 + 8 * x
constexpr uint32_t kUdcp0 = 0x54;     // compare x: kUdcp0 + 8 * x
constexpr uint32_t kCompStride = 0x08;
constexpr uint32_t kSetIntEna = 0x80;
constexpr uint32_t kClearIntEna = 0x84;
constexpr uint32_t kIntFlag = 0x88;

constexpr uint32_t kBlocks = 2;
constexpr uint32_t kCompares = 4;

constexpr uint32_t kGctrlCntEn(uint32_t block) { return 1u << block; }
constexpr uint32_t kGctrlMask = 0x000F8003u;  // counter enables, continue-on-suspend, time-base select
// COMPCTRL: bit 4x selects counter block 1 for compare x.
constexpr uint32_t kCompctrlSel(uint32_t compare) { return 1u << (4 * compare); }
constexpr uint32_t kCompctrlMask = 0x00001111u;
// INTFLAG and the interrupt enables: compares 0-3 in bits 0-3, overflow of block n in bit 17 + n.
constexpr uint32_t kIntCompare(uint32_t compare) { return 1u << compare; }
constexpr uint32_t kIntOverflow(uint32_t block) { return 1u << (17 + block); }
constexpr uint32_t kIntMask = 0x0006000Fu;

class Rti : public Device {
public:
    Rti() : Device("RTI"), event_(&Rti::on_event, this) {}

    void connect()
    {
        gate_ = &bus().signal("clk.rti.gate");
        gate_->watch(&Rti::on_gate, this);
    }

    void reset() override
    {
        bus().scheduler().cancel(event_);
        state_ = State{};
        update_line();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        check_width(offset, size);
        switch (offset) {
        case kGctrl:
            return state_.gctrl;
        case kCompctrl:
            return state_.compctrl;
        case kFrc0:
        case kFrc0 + kBlockStride: {
            Block &b = state_.block[(offset - kFrc0) / kBlockStride];
            uint32_t frc;
            current(b, &b.latched_uc, &frc);
            b.latch_valid = true;
            return frc;
        }
        case kUc0:
        case kUc0 + kBlockStride: {
            Block &b = state_.block[(offset - kUc0) / kBlockStride];
            uint32_t uc;
            uint32_t frc;
            current(b, &uc, &frc);
            return b.latch_valid ? b.latched_uc : uc;
        }
        case kCpuc0:
        case kCpuc0 + kBlockStride:
            return state_.block[(offset - kCpuc0) / kBlockStride].cpuc;
        case kComp0:
        case kComp0 + kCompStride:
        case kComp0 + 2 * kCompStride:
        case kComp0 + 3 * kCompStride:
            return state_.compare[(offset - kComp0) / kCompStride].comp;
        case kUdcp0:
        case kUdcp0 + kCompStride:
        case kUdcp0 + 2 * kCompStride:
        case kUdcp0 + 3 * kCompStride:
            return state_.compare[(offset - kUdcp0) / kCompStride].udcp;
        case kSetIntEna:
        case kClearIntEna:
            return state_.intena;
        case kIntFlag:
            return state_.intflag;
        default:
            unknown_register(offset, size, false);
        }
    }

    // Reads have no effect but the FRC read's latch; only an up-counter read
    // without a latch follows virtual time between events.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        if (size != 4) {
            return 0;
        }
        switch (offset) {
        case kFrc0:
        case kFrc0 + kBlockStride:
            return 0;  // latches the up-counter
        case kUc0:
        case kUc0 + kBlockStride: {
            const Block &b = state_.block[(offset - kUc0) / kBlockStride];
            if (b.latch_valid || !b.running) {
                return kNever;
            }
            return time_of_clock_tick(clock_now() + 1, rti::kClockHz);
        }
        case kGctrl:
        case kCompctrl:
        case kCpuc0:
        case kCpuc0 + kBlockStride:
        case kComp0:
        case kComp0 + kCompStride:
        case kComp0 + 2 * kCompStride:
        case kComp0 + 3 * kCompStride:
        case kUdcp0:
        case kUdcp0 + kCompStride:
        case kUdcp0 + 2 * kCompStride:
        case kUdcp0 + 3 * kCompStride:
        case kSetIntEna:
        case kClearIntEna:
        case kIntFlag:
            return kNever;
        default:
            return 0;
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        check_width(offset, size);
        switch (offset) {
        case kGctrl:
            state_.gctrl = value & kGctrlMask;
            follow_clock();
            break;
        case kCompctrl:
            state_.compctrl = value & kCompctrlMask;
            break;
        case kFrc0:
        case kFrc0 + kBlockStride: {
            Block &b = state_.block[(offset - kFrc0) / kBlockStride];
            rebase(b, b.running);
            b.frc_base = value;
            break;
        }
        case kUc0:
        case kUc0 + kBlockStride: {
            Block &b = state_.block[(offset - kUc0) / kBlockStride];
            rebase(b, b.running);
            b.uc_base = value;
            b.latch_valid = false;
            break;
        }
        case kCpuc0:
        case kCpuc0 + kBlockStride: {
            Block &b = state_.block[(offset - kCpuc0) / kBlockStride];
            rebase(b, b.running);
            b.cpuc = value;
            break;
        }
        case kComp0:
        case kComp0 + kCompStride:
        case kComp0 + 2 * kCompStride:
        case kComp0 + 3 * kCompStride:
            state_.compare[(offset - kComp0) / kCompStride].comp = value;
            break;
        case kUdcp0:
        case kUdcp0 + kCompStride:
        case kUdcp0 + 2 * kCompStride:
        case kUdcp0 + 3 * kCompStride:
            state_.compare[(offset - kUdcp0) / kCompStride].udcp = value;
            break;
        case kSetIntEna:
            state_.intena |= value & kIntMask;
            break;
        case kClearIntEna:
            state_.intena &= ~(value & kIntMask);
            break;
        case kIntFlag:
            state_.intflag &= ~(value & kIntMask);  // write 1 to clear
            break;
        default:
            unknown_register(offset, size, true);
        }
        schedule();
        update_line();
    }

private:
    struct Block {
        bool running = false;
        uint64_t start_clock = 0;  // input clock count at which uc_base/frc_base held
        uint32_t uc_base = 0;
        uint32_t frc_base = 0;
        uint32_t cpuc = 0;
        uint32_t latched_uc = 0;
        bool latch_valid = false;
    };
    struct Compare {
        uint32_t comp = 0;
        uint32_t udcp = 0;
        Time due = kNever;  // when the selected FRC next steps to comp
    };
    struct State {
        uint32_t gctrl = 0;
        uint32_t compctrl = 0;
        uint32_t intena = 0;
        uint32_t intflag = 0;
        Block block[kBlocks];
        Compare compare[kCompares];
        Time overflow_due[kBlocks] = {kNever, kNever};
    };

    void check_width(uint32_t offset, uint32_t size) const
    {
        if (size != 4) {
            bad_width(offset, size);
        }
    }

    bool clocked() const { return gate_ == nullptr || gate_->value() == 0; }

    // Starts or holds each block as its enable and the clock gate now say.
    void follow_clock()
    {
        for (uint32_t n = 0; n < kBlocks; n++) {
            Block &b = state_.block[n];
            const bool run = (state_.gctrl & kGctrlCntEn(n)) != 0 && clocked();
            if (run != b.running) {
                rebase(b, run);
            }
        }
    }

    static void on_gate(void *self, uint64_t)
    {
        Rti &m = *static_cast<Rti *>(self);
        m.follow_clock();
        m.schedule();
        m.update_line();
    }

    uint64_t clock_now() const { return clock_ticks_at(bus().now(), rti::kClockHz); }
    static uint64_t period(const Block &b) { return static_cast<uint64_t>(b.cpuc) + 1; }

    // Input clocks counted by the block since its values were captured.
    uint64_t counted(const Block &b) const { return b.running ? clock_now() - b.start_clock : 0; }

    void current(const Block &b, uint32_t *uc, uint32_t *frc) const
    {
        const uint64_t total = b.uc_base % period(b) + counted(b);
        *uc = static_cast<uint32_t>(total % period(b));
        *frc = b.frc_base + static_cast<uint32_t>(total / period(b));
    }

    // Captures the counters at the current clock and continues (or holds) from there.
    void rebase(Block &b, bool run)
    {
        uint32_t uc;
        uint32_t frc;
        current(b, &uc, &frc);
        b.uc_base = uc;
        b.frc_base = frc;
        b.start_clock = clock_now();
        b.running = run;
    }

    // Time at which the block's FRC has made `steps` more steps (steps >= 1).
    Time step_time(const Block &b, uint64_t steps) const
    {
        uint32_t uc;
        uint32_t frc;
        current(b, &uc, &frc);
        const uint64_t to_first = period(b) - uc;
        return time_of_clock_tick(clock_now() + to_first + (steps - 1) * period(b), rti::kClockHz);
    }

    void schedule()
    {
        bus().scheduler().cancel(event_);
        Time next = kNever;
        for (uint32_t x = 0; x < kCompares; x++) {
            Compare &c = state_.compare[x];
            const Block &b = state_.block[(state_.compctrl & kCompctrlSel(x)) != 0 ? 1 : 0];
            c.due = kNever;
            if (b.running) {
                uint32_t uc;
                uint32_t frc;
                current(b, &uc, &frc);
                const uint32_t distance = c.comp - frc;
                c.due = step_time(b, distance != 0 ? distance : uint64_t{1} << 32);
            }
            next = c.due < next ? c.due : next;
        }
        for (uint32_t n = 0; n < kBlocks; n++) {
            const Block &b = state_.block[n];
            state_.overflow_due[n] = kNever;
            if (b.running) {
                uint32_t uc;
                uint32_t frc;
                current(b, &uc, &frc);
                const uint32_t distance = 0u - frc;
                state_.overflow_due[n] = step_time(b, distance != 0 ? distance : uint64_t{1} << 32);
            }
            next = state_.overflow_due[n] < next ? state_.overflow_due[n] : next;
        }
        if (next != kNever) {
            bus().scheduler().schedule(event_, next);
        }
    }

    static void on_event(void *self, Time due) { static_cast<Rti *>(self)->handle(due); }

    void handle(Time now)
    {
        for (uint32_t x = 0; x < kCompares; x++) {
            Compare &c = state_.compare[x];
            if (c.due <= now) {
                state_.intflag |= kIntCompare(x);
                c.comp += c.udcp;
            }
        }
        for (uint32_t n = 0; n < kBlocks; n++) {
            if (state_.overflow_due[n] <= now) {
                state_.intflag |= kIntOverflow(n);
            }
        }
        schedule();
        update_line();
    }

    void update_line()
    {
        const uint32_t active = state_.intflag & state_.intena;
        bus().set_irq(rti::kCompare0Line, (active & kIntCompare(0)) != 0);
    }

    State state_;
    Event event_;
    Signal *gate_ = nullptr;
};

void install(Machine &machine)
{
    static Rti rti;
    machine.bus().map_device(rti::kBase, rti::kSize, rti);
    rti.connect();
}

}  // namespace

SIM_MODEL_INSTALLER(rti, install);

}  // namespace sim
