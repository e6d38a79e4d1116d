// Process entry of a firmware program in the simulation build: powers the
// simulated device on and runs the program from its reset vector.
//
// Usage: <program> [--time-limit-ms=N]
// The exit status is the program's (it calls exit(1) when main returns) or
// one of the simulator's outcomes (sim/report.h).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/cpu.h"
#include "sim/machine.h"
#include "sim/report.h"

// The image's vector table: word 0 the main stack top, word 1 the reset entry.
extern "C" uint32_t gHwiP_vectorTable[] __attribute__((weak));

namespace {

void reset_entry(void *pc) { reinterpret_cast<void (*)()>(pc)(); }

}  // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    sim::Time limit = sim::kNever;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--time-limit-ms=", 16) == 0) {
            limit = sim::milliseconds(std::strtoull(arg + 16, nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--time-limit-ms=N]\n", argv[0]);
            return static_cast<int>(sim::Outcome::kUsage);
        }
    }

    sim::Machine::set_terminal(true);
    sim::Machine &machine = sim::Machine::instance();
    if (gHwiP_vectorTable == nullptr) {
        sim::fail(sim::Outcome::kUsage, "the program has no vector table");
    }
    const uint32_t sp = gHwiP_vectorTable[0];
    const uint32_t pc = gHwiP_vectorTable[1];
    if (!machine.is_code(pc)) {
        sim::fail(sim::Outcome::kFault, "reset vector 0x%08" PRIX32 " is not code", pc);
    }
    sim::cpu::reset();
    sim::cpu::set_time_limit(limit);
    sim::cpu::run(reset_entry, reinterpret_cast<void *>(static_cast<uintptr_t>(pc)), sp);
    sim::fail(sim::Outcome::kModelError, "the reset entry returned");
}
