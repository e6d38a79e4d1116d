// Line assembly shared by the memory log writers (shared-memory and
// memory-trace): characters gather into a line that starts with the core's
// name and the time and ends with "\r\n"; a complete line goes to the
// writer's put-line function.
#pragma once

#include <stdint.h>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>

#include "printf.h"

namespace debugp {

struct LineAssembler {
    const char *coreName = "";
    uint32_t fill = 0u;
    char line[DebugP_MEM_LOG_LINE_CHARS + 2u];
};

// Adds one character; hands a complete line to putLine.
inline void assembleLine(LineAssembler &a, char c, void (*putLine)(uint8_t *, uint16_t))
{
    constexpr uint32_t kChars = DebugP_MEM_LOG_LINE_CHARS;
    if (a.fill == 0u) {
        const uint64_t t = ClockP_getTimeUsec();
        const int n = snprintf_(a.line, kChars, "[%6s] %5d.%06ds : ", a.coreName, static_cast<int>(t / 1000000u),
                                static_cast<int>(t % 1000000u));
        // The reported length is what the prefix would have taken; only what
        // was written counts, so a long core name never moves the index past
        // the line (at least one character of text always fits).
        a.fill = (n < 0) ? 0u : (static_cast<uint32_t>(n) < kChars ? static_cast<uint32_t>(n) : kChars - 1u);
    }
    a.line[a.fill++] = c;
    if (c != '\n' && a.fill < kChars) {
        return;
    }
    if (c != '\n') {
        // The line is full: it ends here and the rest goes on a new line.
        a.line[a.fill++] = '\r';
        a.line[a.fill++] = '\n';
    } else if (a.fill < 2u || a.line[a.fill - 2u] != '\r') {
        // A line feed ends the line as "\r\n" (also when it is the last
        // character the line can hold: no empty line follows).
        a.line[a.fill - 1u] = '\r';
        a.line[a.fill++] = '\n';
    }
    putLine(reinterpret_cast<uint8_t *>(a.line), static_cast<uint16_t>(a.fill));
    a.fill = 0u;
}

// The shared-memory reader's records while it prints (nullptr otherwise):
// the writer drops lines bound for them, so a reader never prints its own
// output back into its ring.
extern DebugP_ShmLog *gShmLogPrinting;
extern uint32_t gShmLogPrintingCores;

}  // namespace debugp
