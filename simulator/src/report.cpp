/*
 * Formats a failure message, passes it to the handler registered with set_fail_handler if there is
 * one, writes it to standard error and ends the process with the outcome's value as exit status.
 */
#include "sim/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace sim {

static FailHandler g_handler = nullptr;

void set_fail_handler(FailHandler handler) { g_handler = handler; }

void fail(Outcome outcome, const char *format, ...)
{
    // A message longer than 511 characters is cut short by vsnprintf rather than overflowing.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (g_handler != nullptr) {
        g_handler(outcome, message);
    }
    std::fflush(stdout);
    std::fprintf(stderr, "sim: %s\n", message);
    std::fflush(stderr);
    // _exit skips the handlers registered with atexit or on_exit, so a caller's exit hooks do not
    // run a second time during the failure.
    _exit(static_cast<int>(outcome));
}

}  // namespace sim
