// Log zones and assertions.
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"

extern "C" {

uint32_t gDebugLogZone = DebugP_ZONE_ALWAYS_ON;

void _DebugP_assertNoLog(int expression)
{
    if (expression == 0) {
        (void)HwiP_disable();
        volatile uint32_t loop = 1U;
        while (loop != 0U) {
            Cpu_haltPoint(CPU_HALT_ASSERT, "assertion failed (no report)");
        }
    }
}

}  // extern "C"
