// PLL controller of the core PLL at 0x5B040000.
//
// Writing 7 to control bits 2:0 starts the PLL: status bit 8 (running) reads
// 1 once it has locked, 20 us later. Any other value in bits 2:0 stops it at
// once. The PLL's output rate is published as "clk.pll.hz": 160 MHz while it
// runs, 0 while it is stopped or locking.
//
// Out of reset the PLL runs (the boot ROM has started it): control holds 7
// and the configuration words the values the kit programs.
//
// Simplifications: the configuration words are storage and do not change
// the output rate; the lock time is fixed; the remaining control bits are
// storage.
#include "sim/models.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x5B040000u;
constexpr uint32_t kSize = 0x1000u;

// Register offsets.
constexpr uint32_t kPllCtrl = 0x04;
constexpr uint32_t kPllCfg0 = 0x08;
constexpr uint32_t kPllCfg1 = 0x0C;
constexpr uint32_t kPllCfg2 = 0x10;
constexpr uint32_t kPllStatus = 0x20;

constexpr uint32_t kCtrlEnableMask = 0x7u;
constexpr uint32_t kCtrlEnable = 0x7u;
constexpr uint32_t kStatusRunning = 1u << 8;

constexpr uint32_t kCfg0Reset = 0x001400A0u;
constexpr uint32_t kCfg1Reset = 0x00045100u;
constexpr uint32_t kCfg2Reset = 0x00010001u;

constexpr uint64_t kPllHz = 160'000'000;
constexpr Time kLockTime = microseconds(20);

class Pll : public Device {
public:
    Pll() : Device("PLL"), lock_event_(&Pll::on_lock, this) {}

    void attach() { hz_ = &bus().signal("clk.pll.hz"); }

    void reset() override
    {
        bus().scheduler().cancel(lock_event_);
        s_ = State{};
        update();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kPllCtrl:
            return s_.ctrl;
        case kPllCfg0:
            return s_.cfg[0];
        case kPllCfg1:
            return s_.cfg[1];
        case kPllCfg2:
            return s_.cfg[2];
        case kPllStatus:
            return s_.locked ? kStatusRunning : 0u;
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
        case kPllCtrl: {
            const bool was_enabled = (s_.ctrl & kCtrlEnableMask) == kCtrlEnable;
            s_.ctrl = value;
            if ((value & kCtrlEnableMask) != kCtrlEnable) {
                bus().scheduler().cancel(lock_event_);
                s_.locked = false;
            } else if (!was_enabled) {
                bus().scheduler().schedule(lock_event_, bus().now() + kLockTime);
            }
            break;
        }
        case kPllCfg0:
            s_.cfg[0] = value;
            return;
        case kPllCfg1:
            s_.cfg[1] = value;
            return;
        case kPllCfg2:
            s_.cfg[2] = value;
            return;
        case kPllStatus:
            return;  // read only
        default:
            unknown_register(offset, size, true);
        }
        update();
    }

private:
    struct State {
        uint32_t ctrl = kCtrlEnable;
        uint32_t cfg[3] = {kCfg0Reset, kCfg1Reset, kCfg2Reset};
        bool locked = true;
    };

    static void on_lock(void *self, Time)
    {
        Pll &pll = *static_cast<Pll *>(self);
        pll.s_.locked = true;
        pll.update();
    }

    void update() { hz_->set(s_.locked ? kPllHz : 0); }

    State s_;
    Event lock_event_;
    Signal *hz_ = nullptr;
};

void install(Machine &machine)
{
    Pll *pll = new Pll();
    machine.bus().map_device(kBase, kSize, *pll);
    pll->attach();
}

}  // namespace

SIM_MODEL_INSTALLER(pll, install);

}  // namespace sim
