// Domain lock of the control block at 0x5B020000: its two kick registers
// (0x5B021008, 0x5B02100C), mapped as a range of their own so that a model
// of the rest of the block can be added beside it.
//
// Simplification: the lock protects no register modelled so far.
#include "../soc_common/kick_lock.h"
#include "sim/models.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x5B021008u;
constexpr uint32_t kSize = 0x8u;

// Register offsets from kBase.
constexpr uint32_t kLock0Kick0 = 0x0;
constexpr uint32_t kLock0Kick1 = 0x4;

class TopCtrlLock : public Device {
public:
    TopCtrlLock() : Device("top control lock"), lock_(RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY) {}

    void reset() override { lock_.reset(); }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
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
    soc::KickLock lock_;
};

void install(Machine &machine) { machine.bus().map_device(kBase, kSize, *new TopCtrlLock()); }

}  // namespace

SIM_MODEL_INSTALLER(top_ctrl, install);

}  // namespace sim
