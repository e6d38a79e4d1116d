// Log output of RTOS programs: lines of concurrent tasks are serialised by
// a recursive mutex (so output from inside the output path cannot deadlock),
// created on the first log call. Nothing is logged from interrupt context.
#include <stdarg.h>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#include "FreeRTOS.h"
#include "printf.h"
#include "task.h"

extern "C" {
SemaphoreP_Object gDebugLogLockObj;
volatile uint32_t gDebugLogIsInitDone = 0u;
}

namespace {

/*
 * Creates the log mutex exactly once. The scheduler is suspended meanwhile,
 * so no other task can start creating it too; interrupt routines never get
 * here. (The porting layer's critical section would not do: the creation is
 * a kernel call, and it may run before the scheduler starts.)
 */
void createLock()
{
    if (gDebugLogIsInitDone == 0u) {
        vTaskSuspendAll();
        if (gDebugLogIsInitDone == 0u) {
            const int32_t status = SemaphoreP_constructMutex(&gDebugLogLockObj);
            DebugP_assertNoLog(status == SystemP_SUCCESS);
            gDebugLogIsInitDone = 1u;
        }
        (void)xTaskResumeAll();
    }
}

void output(const char *format, va_list va)
{
    (void)SemaphoreP_pend(&gDebugLogLockObj, SystemP_WAIT_FOREVER_TICKS);
    (void)vprintf_(format, va);
    SemaphoreP_post(&gDebugLogLockObj);
}

}  // namespace

extern "C" {

void _DebugP_logZone(uint32_t logZone, const char *format, ...)
{
    if (HwiP_inISR() != 0U) {
        return;
    }
    createLock();
    if ((logZone & gDebugLogZone) == logZone) {
        va_list va;
        va_start(va, format);
        output(format, va);
        va_end(va);
    }
}

int _DebugP_log(const char *format, ...)
{
    if (HwiP_inISR() == 0U) {
        createLock();
        va_list va;
        va_start(va, format);
        output(format, va);
        va_end(va);
    }
    return 0;
}

}  // extern "C"
