// The simulated device: its bus, memories and models, and the simulated
// core that runs firmware code natively on the host.
#pragma once

#include <cstdint>

#include "sim/bus.h"
#include "sim/core_m4.h"
#include "sim/time.h"

namespace sim {

// Device memory map of the simulation build.
constexpr uint32_t kLocalRamBase = 0x00400000u;
constexpr uint32_t kLocalRamSize = 0x000C0000u;       // 0x00400000-0x004BFFFF
constexpr uint32_t kLocalRamAliasBase = 0x22400000u;  // the same memory as seen by bus masters
// Simulator-only area for the stacks the simulated core runs on.
constexpr uint32_t kStackAreaBase = 0x30000000u;
constexpr uint32_t kStackAreaEnd = 0x31000000u;

class Machine {
public:
    // The one simulated device of this process; built on first use.
    static Machine &instance();

    Bus &bus() { return bus_; }
    SystemControl &scs() { return scs_; }
    SysTick &systick() { return systick_; }

    // Power-on reset: every model back to its reset state, time back to 0.
    // Memories keep their contents (the loaded image is not reloaded).
    void reset();

    // A device reset requested while the program runs (the signal
    // "system.reset_request" going to 1 for the core's SYSRESETREQ, to
    // kResetByWatchdog for a watchdog). The runner restarts the program from its reset entry with
    // local RAM retained; elsewhere (tests) the request ends the run.
    static constexpr uint64_t kResetByWatchdog = 2;
    using DeviceResetHandler = void (*)(const char *cause);
    void set_device_reset_handler(DeviceResetHandler handler) { reset_handler_ = handler; }

    // Maps `size` bytes of host stack whose top is at `top` (a guard page
    // lies below it) and registers it as memory on the bus. Returns the
    // lowest usable address.
    uint8_t *map_stack(uint32_t top, uint32_t size, const char *name);

    // Backs [base, base + size) with host memory at the same address (so
    // firmware may use pointers into it) and registers it as bus memory.
    uint8_t *map_device_memory(uint32_t base, uint32_t size, const char *name);

    // The address range of the loaded firmware image's code (for checking
    // handler addresses).
    bool is_code(uint32_t addr) const;

private:
    Machine();
    void map_memories();

    static void on_reset_request(void *self, uint64_t value);

    DeviceResetHandler reset_handler_ = nullptr;
    Bus bus_;
    SystemControl scs_;
    SysTick systick_;
};

}  // namespace sim
