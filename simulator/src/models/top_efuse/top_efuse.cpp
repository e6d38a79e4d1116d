// Top efuse block at 0x5A020000.
//
// EFUSE0_ROW_18 (+0x38) reads the fused row, whose bits 3:0 are the silicon
// revision (tests choose it with sim::models::set_efuse_row18; fuses keep
// their value across resets). CFG_MMR_CLKSTOP_OVERRIDE (+0x194) is storage,
// 0 out of reset.
//
// Simplification: only the fused row the kit reads is modelled.
#include "sim/models.h"
#include "sim/models/top_efuse.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x5A020000u;
constexpr uint32_t kSize = 0x1000u;

// Register offsets.
constexpr uint32_t kEfuse0Row18 = 0x038;
constexpr uint32_t kCfgMmrClkstopOverride = 0x194;

uint32_t g_row18 = models::kDefaultEfuseRow18;

class TopEfuse : public Device {
public:
    TopEfuse() : Device("top efuse") {}

    void reset() override { s_ = State{}; }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kEfuse0Row18:
            return g_row18;
        case kCfgMmrClkstopOverride:
            return s_.clkstop_override;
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
        case kEfuse0Row18:
            return;  // fuses cannot be written
        case kCfgMmrClkstopOverride:
            s_.clkstop_override = value;
            return;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    struct State {
        uint32_t clkstop_override = 0;
    };
    State s_;
};

void install(Machine &machine) { machine.bus().map_device(kBase, kSize, *new TopEfuse()); }

}  // namespace

namespace models {
void set_efuse_row18(uint32_t value) { g_row18 = value; }
}  // namespace models

SIM_MODEL_INSTALLER(top_efuse, install);

}  // namespace sim
