// Clock gates of the shared memory: APPSS_SHARED_MEM_CLK_GATE of the
// application control block (0x56060398) and the 32-bit gate register at
// 0x5200002C that firmware writes beside it when it hands the shared memory
// to the application core (0 while the memory is being reconfigured, then 3).
//
// Each is one register of its own range, so that models of the surrounding
// blocks can be added beside them.
//
// Simplifications: both are plain storage (reset value 0, every bit read
// back). The gates do not stop accesses to the memory: the shared RAM stays
// reachable by the core and the EDMA whatever is written here.
#include "sim/models.h"

namespace sim {

namespace {

constexpr uint32_t kAppssSharedMemClkGateAddr = 0x56060398u;
constexpr uint32_t kSharedMemGateAddr = 0x5200002Cu;

// Register offset within each one-register range.
constexpr uint32_t kGate = 0x0;

class SharedMemGate : public Device {
public:
    explicit SharedMemGate(const char *name) : Device(name) {}

    void reset() override { gate_ = 0; }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kGate:
            return gate_;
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
        case kGate:
            gate_ = value;
            return;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    uint32_t gate_ = 0;
};

void install(Machine &machine)
{
    machine.bus().map_device(kAppssSharedMemClkGateAddr, 4, *new SharedMemGate("APPSS_SHARED_MEM_CLK_GATE"));
    machine.bus().map_device(kSharedMemGateAddr, 4, *new SharedMemGate("shared-memory gate at 0x5200002C"));
}

}  // namespace

SIM_MODEL_INSTALLER(shared_mem_gate, install);

}  // namespace sim
