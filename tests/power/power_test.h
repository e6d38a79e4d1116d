#pragma once

#include <cstdint>

#include <drivers/power/power.h>

#include "hw_access.h"

namespace powertest {
// The pad (offset in the pad configuration block) the configuration parks.
constexpr uint32_t kParkedPad = 0x10U;
extern uint32_t gResumeHookRuns;
extern uint32_t gVtorInResumeHook;
// Run by the resume hook (the tests give the semaphore their task waits on).
extern void (*gResumeAction)(void);
}  // namespace powertest
