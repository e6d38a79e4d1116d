// Log zones and assertions, shared by the bare-metal and RTOS libraries.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"

namespace {

// Masks interrupts and spins until a debugger clears the flag; the mask stays raised.
void stop(const char *what)
{
    (void)HwiP_disable();
    volatile uint32_t loop = 1U;
    while (loop != 0U) {
        Cpu_haltPoint(CPU_HALT_ASSERT, what);
    }
}

}  // namespace

extern "C" {

uint32_t gDebugLogZone = DebugP_ZONE_ALWAYS_ON;

uint32_t DebugP_logZoneEnable(uint32_t mask)
{
    uintptr_t key = HwiP_disable();
    uint32_t old = gDebugLogZone;
    gDebugLogZone = old | mask;
    HwiP_restore(key);
    return old;
}

uint32_t DebugP_logZoneDisable(uint32_t mask)
{
    uintptr_t key = HwiP_disable();
    uint32_t old = gDebugLogZone;
    gDebugLogZone = old & ~mask;
    HwiP_restore(key);
    return old;
}

void DebugP_logZoneRestore(uint32_t mask)
{
    uintptr_t key = HwiP_disable();
    gDebugLogZone = mask;
    HwiP_restore(key);
}

void DebugP_logChar(char c) { _DebugP_logZone(DebugP_ZONE_ALWAYS_ON, "%c", c); }

void _DebugP_assert(int expression, const char *file, const char *function, int line, const char *expressionString)
{
    if (expression == 0) {
        const uint64_t t = ClockP_getTimeUsec();
        // The microseconds are zero-padded so that the stamp reads as a decimal fraction.
        _DebugP_logZone(DebugP_ZONE_ALWAYS_ON, "ASSERT: %d.%06ds: %s:%s:%d: %s failed !!!\r\n",
                        static_cast<int>(t / 1000000U), static_cast<int>(t % 1000000U), file, function, line,
                        expressionString);
        stop(expressionString);
    }
}

void _DebugP_assertNoLog(int expression)
{
    if (expression == 0) {
        stop("assertion failed (no report)");
    }
}

}  // extern "C"
