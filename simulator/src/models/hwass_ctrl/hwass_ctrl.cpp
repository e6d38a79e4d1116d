// Shared-RAM bank 2 initialisation triple of the control block at 0x56080000
// (start +0x38, done +0x3C, status +0x40; bit 0 each).
//
// Only these three registers are modelled, mapped as a range of their own so
// that a model of the whole block can be added beside it. When the
// initialisation finishes, "meminit.hwass_shrd_ram.2" pulses (1, then 0).
//
// Simplification: the initialisation takes a fixed 16 us.
#include "../soc_common/mem_init.h"
#include "sim/models.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x56080038u;
constexpr uint32_t kSize = 0xCu;

// Register offsets from kBase.
constexpr uint32_t kShrdRam2MemInit = 0x0;
constexpr uint32_t kShrdRam2MemInitDone = 0x4;
constexpr uint32_t kShrdRam2MemInitStatus = 0x8;

constexpr Time kSharedRamInitTime = microseconds(16);

class HwassCtrl : public Device {
public:
    HwassCtrl() : Device("shared-RAM bank 2 initialisation"), ram_(kSharedRamInitTime, &HwassCtrl::done, this) {}

    void attach() { signal_ = &bus().signal("meminit.hwass_shrd_ram.2"); }

    void reset() override { ram_.reset(bus().scheduler()); }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kShrdRam2MemInit:
            return ram_.read_start();
        case kShrdRam2MemInitDone:
            return ram_.read_done();
        case kShrdRam2MemInitStatus:
            return ram_.read_status();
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
        case kShrdRam2MemInit:
            ram_.write_start(bus().scheduler(), value);
            return;
        case kShrdRam2MemInitDone:
            ram_.write_done(value);
            return;
        case kShrdRam2MemInitStatus:
            return;  // read only
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    static void done(void *self) { soc::pulse(*static_cast<HwassCtrl *>(self)->signal_); }

    soc::MemInitTriple ram_;
    Signal *signal_ = nullptr;
};

void install(Machine &machine)
{
    HwassCtrl *ctrl = new HwassCtrl();
    machine.bus().map_device(kBase, kSize, *ctrl);
    ctrl->attach();
}

}  // namespace

SIM_MODEL_INSTALLER(hwass_ctrl, install);

}  // namespace sim
