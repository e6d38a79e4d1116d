// The accelerator instance as the generated configuration of every program
// describes it, for the driver tests; and, until the porting layer's logging
// lands, stand-ins of the log and assertion entry points (weak: the porting
// layer's own win as soon as it is linked).
#include <cstdarg>
#include <cstdio>

#include <drivers/hwa/hwa.h>
#include <kernel/dpl/DebugP.h>

#include "sim/report.h"

extern "C" {

HWA_Attrs gHwaAttrs[1] = {{0u, 0x55010000u, 0x55014000u, 0x55018000u, 0u, 32u, 67u, 66u, 16u, 0x55000000u, 0x10000u,
                           true, true}};
HWA_Object gHwaObject[1];
HWA_Object *gHwaObjectPtr[1] = {nullptr};
uint32_t gHwaConfigNum = 1u;

__attribute__((weak)) void _DebugP_logZone(uint32_t, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

__attribute__((weak)) void _DebugP_assert(int expression, const char *file, const char *function, int line,
                                          const char *expressionString)
{
    if (expression == 0) {
        sim::fail(sim::Outcome::kAssert, "ASSERT: %s:%s:%d: %s failed !!!", file, function, line, expressionString);
    }
}

}  // extern "C"
