// Error-signalling module (ESM) at 0x56F7FC00, and its gating registers in
// the application control module (ESM_GATING0 to 4 at 0x560600BC).
//
// Group-1 errors 0 to 127 sit in four register blocks (errors 32n to 32n+31
// at 0x40 x n). Each block has set/clear pairs for the error-pin influence
// (+0x00/+0x04), the interrupt enable (+0x08/+0x0C) and the interrupt level
// (+0x10 high / +0x14 low); both registers of a pair read the current mask
// and act only on the bits written as 1. The status (+0x18) is write 1 to
// clear. An error input is the signal "esm.group1.<n>": its rising edge sets
// the status bit.
//
// Outputs: the high-priority output is asserted while an enabled pending
// error of high level exists; it drives the core's non-maskable interrupt
// (exception 2), made pending when the output rises and again after each
// status clear that leaves it asserted. The low-priority output is device
// interrupt line 1 (exception 17), level. ESMIOFFHR/ESMIOFFLR read the
// offset of the lowest-numbered enabled pending error of that level, or 0:
// error n gives n + 1 (n < 32), n + 33 (n < 64), n + 65 (n < 96), n + 97.
//
// Simplifications: group-2 and group-3 errors have no inputs (ESMSR2 and
// ESMSR3 are write-1-to-clear storage that stays 0), so the gating
// registers are storage; the error pin and its status (ESMEPSR) are not
// modelled beyond recording the influence mask; the module's clock gate and
// reset are not modelled.
#include <string>

#include "sim/core_m4.h"
#include "sim/machine.h"
#include "sim/models.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x56F7FC00u;
constexpr uint32_t kSize = 0x100u;
constexpr uint32_t kGatingBase = 0x560600BCu;
constexpr uint32_t kGatingSize = 0x14u;

// Register offsets (group-1 registers: of block 0; block n at + 0x40 x n).
constexpr uint32_t kEsmIepsr1 = 0x00;
constexpr uint32_t kEsmIepcr1 = 0x04;
constexpr uint32_t kEsmIesr1 = 0x08;
constexpr uint32_t kEsmIecr1 = 0x0C;
constexpr uint32_t kEsmIlsr1 = 0x10;
constexpr uint32_t kEsmIlcr1 = 0x14;
constexpr uint32_t kEsmSr1 = 0x18;
constexpr uint32_t kEsmSr2 = 0x1C;
constexpr uint32_t kEsmSr3 = 0x20;
constexpr uint32_t kEsmIoffhr = 0x28;
constexpr uint32_t kEsmIofflr = 0x2C;
constexpr uint32_t kBlockStride = 0x40;
constexpr uint32_t kBlocks = 4;
constexpr uint32_t kErrors = 128;
constexpr uint32_t kLowLine = 1;  // device line of the low-priority output

// Offset-register code of group-1 error n.
constexpr uint32_t offset_code(uint32_t n) { return n + 1 + 32 * (n >> 5); }
static_assert(offset_code(2) == 3 && offset_code(37) == 70 && offset_code(64) == 129 && offset_code(127) == 224,
              "offset codes invert the driver's decoding");

class EsmGating : public Device {
public:
    EsmGating() : Device("ESM gating") {}
    void reset() override
    {
        for (uint32_t &g : gating_) {
            g = 0xFFFFFFFFu;  // every group-2 error gated out of reset
        }
    }
    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4 || (offset & 3u) != 0) {
            bad_width(offset, size);
        }
        return gating_[offset / 4];  // ESM_GATING0 to ESM_GATING4
    }
    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4 || (offset & 3u) != 0) {
            bad_width(offset, size);
        }
        gating_[offset / 4] = value;
    }

private:
    uint32_t gating_[5] = {};
};

class Esm : public Device {
public:
    Esm() : Device("ESM") {}

    void attach()
    {
        for (uint32_t n = 0; n < kErrors; n++) {
            inputs_[n] = {this, n};
            bus().signal("esm.group1." + std::to_string(n)).watch(on_input, &inputs_[n]);
        }
    }

    void reset() override
    {
        s_ = State{};  // the interrupt controller's reset drops the line
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kEsmSr2:
            return s_.sr2;
        case kEsmSr3:
            return s_.sr3;
        case kEsmIoffhr:
            return pending_offset(true);
        case kEsmIofflr:
            return pending_offset(false);
        default:
            break;
        }
        const uint32_t block = offset / kBlockStride;
        Block &b = s_.block[block % kBlocks];
        switch (offset % kBlockStride) {
        case kEsmIepsr1:
        case kEsmIepcr1:
            return b.influence;
        case kEsmIesr1:
        case kEsmIecr1:
            return b.enable;
        case kEsmIlsr1:
        case kEsmIlcr1:
            return b.level;
        case kEsmSr1:
            return b.status;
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
        case kEsmSr2:
            s_.sr2 &= ~value;
            return;
        case kEsmSr3:
            s_.sr3 &= ~value;
            return;
        case kEsmIoffhr:
        case kEsmIofflr:
            return;  // read only
        default:
            break;
        }
        Block &b = s_.block[(offset / kBlockStride) % kBlocks];
        switch (offset % kBlockStride) {
        case kEsmIepsr1:
            b.influence |= value;
            return;
        case kEsmIepcr1:
            b.influence &= ~value;
            return;
        case kEsmIesr1:
            b.enable |= value;
            break;
        case kEsmIecr1:
            b.enable &= ~value;
            break;
        case kEsmIlsr1:
            b.level |= value;
            break;
        case kEsmIlcr1:
            b.level &= ~value;
            break;
        case kEsmSr1:
            b.status &= ~value;
            update(value != 0);
            return;
        default:
            unknown_register(offset, size, true);
        }
        update(false);
    }

private:
    struct Block {
        uint32_t influence = 0;
        uint32_t enable = 0;
        uint32_t level = 0;  // 1: high priority
        uint32_t status = 0;
    };
    struct State {
        Block block[kBlocks];
        uint32_t sr2 = 0;
        uint32_t sr3 = 0;
        bool high = false;  // high-priority output
    };
    struct Input {
        Esm *esm;
        uint32_t n;
    };

    // The lowest-numbered enabled pending error of the level, as its offset code.
    uint32_t pending_offset(bool high) const
    {
        for (uint32_t blk = 0; blk < kBlocks; blk++) {
            const Block &b = s_.block[blk];
            const uint32_t pending = b.status & b.enable & (high ? b.level : ~b.level);
            if (pending != 0) {
                return offset_code(32 * blk + static_cast<uint32_t>(__builtin_ctz(pending)));
            }
        }
        return 0;
    }

    void update(bool cleared)
    {
        const bool high = pending_offset(true) != 0;
        if (high && (!s_.high || cleared)) {
            Machine::instance().scs().set_pending(kExcNmi);
        }
        s_.high = high;
        bus().set_irq(kLowLine, pending_offset(false) != 0);
    }

    static void on_input(void *context, uint64_t value)
    {
        const Input *in = static_cast<const Input *>(context);
        if (value == 0) {
            return;
        }
        in->esm->s_.block[in->n >> 5].status |= 1u << (in->n & 31u);
        in->esm->update(false);
    }

    State s_;
    Input inputs_[kErrors] = {};
};

void install(Machine &machine)
{
    Esm *esm = new Esm();
    machine.bus().map_device(kBase, kSize, *esm);
    esm->attach();
    machine.bus().map_device(kGatingBase, kGatingSize, *new EsmGating());
}

}  // namespace

SIM_MODEL_INSTALLER(esm, install);

}  // namespace sim
