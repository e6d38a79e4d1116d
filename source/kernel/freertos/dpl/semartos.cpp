// RTOS semaphores: binary and counting semaphores and recursive mutexes of
// the kernel, created statically inside the caller's object and named in
// the kernel's registry. Interrupt routines may post binary and counting
// semaphores and take them without waiting; mutexes are for tasks only.
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#include "FreeRTOS.h"
#include "semphr.h"

namespace {

// Layout over the caller's SemaphoreP_Object. isRecursiveMutex steers pend and post to the
// recursive take and give, which tasks alone may use.
struct SemaphoreP_Struct {
    StaticSemaphore_t semObj;
    SemaphoreHandle_t semHndl;
    uint32_t isRecursiveMutex;
};

inline SemaphoreP_Struct *toStruct(SemaphoreP_Object *obj) { return reinterpret_cast<SemaphoreP_Struct *>(obj); }

// Type and handle are stored before the null check, so a failed construct still leaves a null
// handle. On success the handle is named in the kernel's queue registry.
int32_t finish(SemaphoreP_Struct *s, SemaphoreHandle_t handle, uint32_t isMutex, const char *name)
{
    s->isRecursiveMutex = isMutex;
    s->semHndl = handle;
    if (handle == nullptr) {
        return SystemP_FAILED;
    }
    vQueueAddToRegistry(handle, name);
    return SystemP_SUCCESS;
}

}  // namespace

extern "C" {

void SemaphoreP_Params_init(SemaphoreP_Params *params)
{
    // Defaults give an empty binary semaphore with a maximum of one.
    params->type = SemaphoreP_TYPE_BINARY;
    params->initCount = 0u;
    params->maxCount = 1u;
}

int32_t SemaphoreP_construct(SemaphoreP_Object *obj, const SemaphoreP_Params *params)
{
    // Any type other than counting or mutex, binary included, becomes binary from initCount.
    // maxCount is then unused.
    switch (params->type) {
    case SemaphoreP_TYPE_COUNTING:
        return SemaphoreP_constructCounting(obj, params->initCount, params->maxCount);
    case SemaphoreP_TYPE_MUTEX:
        return SemaphoreP_constructMutex(obj);
    default:
        return SemaphoreP_constructBinary(obj, params->initCount);
    }
}

int32_t SemaphoreP_constructBinary(SemaphoreP_Object *obj, uint32_t initCount)
{
    // The size check runs at run time through DebugP_assert rather than at compile time.
    DebugP_assert(sizeof(SemaphoreP_Struct) <= sizeof(SemaphoreP_Object));
    SemaphoreP_Struct *s = toStruct(obj);
    const int32_t status = finish(s, xSemaphoreCreateBinaryStatic(&s->semObj), 0u, "Binary Sem (DPL)");
    // A binary semaphore is created empty and is given once only when initCount is exactly 1. Any
    // other value, 2 included, leaves it empty.
    if (status == SystemP_SUCCESS && initCount == 1u) {
        (void)xSemaphoreGive(s->semHndl);
    }
    return status;
}

int32_t SemaphoreP_constructCounting(SemaphoreP_Object *obj, uint32_t initCount, uint32_t maxCount)
{
    DebugP_assert(sizeof(SemaphoreP_Struct) <= sizeof(SemaphoreP_Object));
    SemaphoreP_Struct *s = toStruct(obj);
    // The kernel takes maxCount before initCount, the reverse of this function's order.
    return finish(s, xSemaphoreCreateCountingStatic(maxCount, initCount, &s->semObj), 0u, "Counting Sem (DPL)");
}

int32_t SemaphoreP_constructMutex(SemaphoreP_Object *obj)
{
    DebugP_assert(sizeof(SemaphoreP_Struct) <= sizeof(SemaphoreP_Object));
    SemaphoreP_Struct *s = toStruct(obj);
    // Recursive: the owning task may pend again without blocking and must post as many times to
    // release it.
    return finish(s, xSemaphoreCreateRecursiveMutexStatic(&s->semObj), 1u, "Mutex (DPL)");
}

void SemaphoreP_destruct(SemaphoreP_Object *obj) { vSemaphoreDelete(toStruct(obj)->semHndl); }

int32_t SemaphoreP_pend(SemaphoreP_Object *obj, uint32_t timeout)
{
    SemaphoreP_Struct *s = toStruct(obj);
    BaseType_t taken;
    // On a mutex, pend from an interrupt asserts. If the assert returns, pend reports TIMED_OUT
    // without touching the mutex.
    if (s->isRecursiveMutex != 0u) {
        if (HwiP_inISR() != 0u) {
            DebugP_assertNoLog(0);
            return SystemP_TIMED_OUT;
        }
        taken = xSemaphoreTakeRecursive(s->semHndl, timeout);
    } else if (HwiP_inISR() != 0u) {
        BaseType_t woken = pdFALSE;
        taken = xSemaphoreTakeFromISR(s->semHndl, &woken);
        portYIELD_FROM_ISR(woken);
    } else {
        taken = xSemaphoreTake(s->semHndl, timeout);
    }
    // Every failed take, a zero-timeout poll included, maps to TIMED_OUT.
    return (taken == pdPASS) ? SystemP_SUCCESS : SystemP_TIMED_OUT;
}

void SemaphoreP_post(SemaphoreP_Object *obj)
{
    SemaphoreP_Struct *s = toStruct(obj);
    if (s->isRecursiveMutex != 0u) {
        // As in pend, a mutex post from an interrupt asserts and then does nothing.
        if (HwiP_inISR() != 0u) {
            DebugP_assertNoLog(0);
            return;
        }
        (void)xSemaphoreGiveRecursive(s->semHndl);
    } else if (HwiP_inISR() != 0u) {
        BaseType_t woken = pdFALSE;
        (void)xSemaphoreGiveFromISR(s->semHndl, &woken);
        // Switches on leaving the interrupt if the give woke a higher-priority waiter.
        portYIELD_FROM_ISR(woken);
    } else {
        (void)xSemaphoreGive(s->semHndl);
    }
}

}  // extern "C"
