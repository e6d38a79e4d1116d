// Pad configuration block (pin multiplexing) at 0x5A000000.
//
// Pad registers at offsets 0x00 to 0x64, one 32-bit settings word per pad,
// protected by the block's own domain lock (kick registers at 0x68 and 0x6C,
// with their own key pair): while the domain is locked, writes to the pads
// are refused (dropped). Pads read 0 out of reset and the domain is locked.
//
// Simplification: the settings are storage; no pad drives a peripheral's pin.
#include "../soc_common/kick_lock.h"
#include "sim/models.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x5A000000u;
constexpr uint32_t kSize = 0x1000u;

// Register offsets.
constexpr uint32_t kPadFirst = 0x00;
constexpr uint32_t kPadLast = 0x64;
constexpr uint32_t kLock0Kick0 = 0x68;
constexpr uint32_t kLock0Kick1 = 0x6C;

constexpr uint32_t kPadCount = (kPadLast - kPadFirst) / 4 + 1;

class PadCfg : public Device {
public:
    PadCfg() : Device("pad configuration"), lock_(RGL_PADCFG_KICK0_UNLOCK_KEY, RGL_PADCFG_KICK1_UNLOCK_KEY) {}

    void reset() override
    {
        s_ = State{};
        lock_.reset();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        if (offset <= kPadLast) {  // pad registers
            return s_.pad[offset / 4];
        }
        switch (offset) {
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
        if (offset <= kPadLast) {  // pad registers
            if (lock_.unlocked()) {
                s_.pad[offset / 4] = value;
            }
            return;
        }
        switch (offset) {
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
        uint32_t pad[kPadCount] = {};
    };

    State s_;
    soc::KickLock lock_;
};

void install(Machine &machine) { machine.bus().map_device(kBase, kSize, *new PadCfg()); }

}  // namespace

SIM_MODEL_INSTALLER(pad_cfg, install);

}  // namespace sim
