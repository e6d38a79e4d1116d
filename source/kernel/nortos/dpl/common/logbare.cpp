// Log output of bare-metal programs: formats through the program's sink
// putchar_, without a lock. Nothing is logged from interrupt context.
#include <stdarg.h>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "printf.h"

extern "C" {

void _DebugP_logZone(uint32_t logZone, const char *format, ...)
{
    // The zone test reads memory only; it goes first so that filtered
    // messages cost no register access.
    if ((logZone & gDebugLogZone) == logZone && HwiP_inISR() == 0U) {
        va_list va;
        va_start(va, format);
        (void)vprintf_(format, va);
        va_end(va);
    }
}

int _DebugP_log(const char *format, ...)
{
    if (HwiP_inISR() == 0U) {
        va_list va;
        va_start(va, format);
        (void)vprintf_(format, va);
        va_end(va);
    }
    return 0;
}

}  // extern "C"
