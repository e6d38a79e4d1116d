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
#include <termios.h>
#include <unistd.h>

#include "sim/cpu.h"
#include "sim/machine.h"
#include "sim/models/uart.h"
#include "sim/report.h"

// The image's vector table: word 0 the main stack top, word 1 the reset entry.
extern "C" uint32_t gHwiP_vectorTable[] __attribute__((weak));

namespace {

void reset_entry(void *pc) { reinterpret_cast<void (*)()>(pc)(); }

// Typed characters go to the program one by one, without the terminal's own
// echo (the program echoes what it reads); the settings are restored at exit.
struct termios g_saved_terminal;
bool g_terminal_changed = false;

void restore_terminal()
{
    if (g_terminal_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal);
        g_terminal_changed = false;
    }
}

void restore_terminal_on_failure(sim::Outcome, const char *) { restore_terminal(); }

void take_terminal()
{
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &g_saved_terminal) != 0) {
        return;
    }
    struct termios raw = g_saved_terminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        g_terminal_changed = true;
        std::atexit(restore_terminal);
        sim::set_fail_handler(restore_terminal_on_failure);
    }
}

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
    // The program's console: UART1 on this terminal.
    take_terminal();
    sim::uarts::console(1).attach_host_input(STDIN_FILENO);
    sim::cpu::run(reset_entry, reinterpret_cast<void *>(static_cast<uintptr_t>(pc)), sp);
    sim::fail(sim::Outcome::kModelError, "the reset entry returned");
}
