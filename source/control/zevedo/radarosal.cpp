// Radar control: the operating-system and platform callbacks handed to the
// link, built on the porting layer.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#include "zevedo_internal.h"

extern "C" {
// Each mutex or semaphore the link creates through these callbacks is built in the same object,
// and every create hands back that object's address.
SemaphoreP_Object gZelOsalMutex;
SemaphoreP_Object gZelOsalSem;
}

namespace {

// The interrupt object built on registration; the flag records whether it currently exists, so
// deregistration destructs it at most once.
HwiP_Object gZevedoHwiObj;
bool gZevedoHwiConstructed = false;

// The link passes a pointer to its handle. A null pointer and a null stored handle both come back
// as null, which the helpers below turn into SystemP_FAILED.
SemaphoreP_Object *asSem(T_DFP_OSI_SEM_HDL *handle)
{
    return (handle == nullptr) ? nullptr : static_cast<SemaphoreP_Object *>(*handle);
}

// The ROM's handler takes no argument; the porting layer's callback takes
// one. The thunk bridges the two types.
void frontEndIsrThunk(void *args)
{
    (void)args;
    // The handler is read from the control block on each interrupt, so once deregistration clears
    // it, later interrupts do nothing.
    T_DFP_PLT_ISR_HANDLER isr = gZevedo_MCB.zevedolinkInterruptFunc;
    if (isr != nullptr) {
        isr();
    }
}

// The interrupt number stored where the link's handle points, or 0.
uint32_t intNumOf(T_DFP_PLT_HWI_HDL hwiHdl)
{
    // Handles point at the interrupt number, as registration hands out the address of
    // Zevedo_ISRHandle. A null handle or number 0 counts as no interrupt.
    return (hwiHdl == nullptr) ? 0u : *static_cast<const uint32_t *>(hwiHdl);
}

T_RETURNTYPE pend(T_DFP_OSI_SEM_HDL *handle, uint32_t timeout)
{
    SemaphoreP_Object *sem = asSem(handle);
    if (sem == nullptr) {
        return SystemP_FAILED;
    }
    // A time-out is a failure the ROM must see.
    return SemaphoreP_pend(sem, timeout);
}

T_RETURNTYPE post(T_DFP_OSI_SEM_HDL *handle)
{
    SemaphoreP_Object *sem = asSem(handle);
    if (sem == nullptr) {
        return SystemP_FAILED;
    }
    SemaphoreP_post(sem);
    return SystemP_SUCCESS;
}

T_RETURNTYPE destruct(T_DFP_OSI_SEM_HDL *handle)
{
    SemaphoreP_Object *sem = asSem(handle);
    if (sem == nullptr) {
        return SystemP_FAILED;
    }
    SemaphoreP_destruct(sem);
    return SystemP_SUCCESS;
}

}  // namespace

extern "C" {

T_RETURNTYPE Zevedo_osalMutexCreate(T_DFP_OSI_MUTEX_HDL *mutexHdl, const char *name)
{
    (void)name;
    if (SemaphoreP_constructMutex(&gZelOsalMutex) != SystemP_SUCCESS) {
        *mutexHdl = nullptr;
        return SystemP_FAILED;
    }
    *mutexHdl = &gZelOsalMutex;
    return SystemP_SUCCESS;
}

T_RETURNTYPE Zevedo_osalMutexLock(T_DFP_OSI_MUTEX_HDL *mutexHdl, uint32_t timeout) { return pend(mutexHdl, timeout); }
T_RETURNTYPE Zevedo_osalMutexUnlock(T_DFP_OSI_MUTEX_HDL *mutexHdl) { return post(mutexHdl); }
T_RETURNTYPE Zevedo_osalMutexDelete(T_DFP_OSI_MUTEX_HDL *mutexHdl) { return destruct(mutexHdl); }

T_RETURNTYPE Zevedo_osalSemCreate(T_DFP_OSI_SEM_HDL *semHdl, const char *name)
{
    (void)name;
    if (SemaphoreP_constructBinary(&gZelOsalSem, 0u) != SystemP_SUCCESS) {
        *semHdl = nullptr;
        return SystemP_FAILED;
    }
    *semHdl = &gZelOsalSem;
    return SystemP_SUCCESS;
}

T_RETURNTYPE Zevedo_osalSemWait(T_DFP_OSI_SEM_HDL *semHdl, uint32_t timeout) { return pend(semHdl, timeout); }
T_RETURNTYPE Zevedo_osalSemSignal(T_DFP_OSI_SEM_HDL *semHdl) { return post(semHdl); }
T_RETURNTYPE Zevedo_osalSemDelete(T_DFP_OSI_SEM_HDL *semHdl) { return destruct(semHdl); }

T_RETURNTYPE Zevedo_SysDelay(uint32_t count)
{
    // The count is divided by 10 with truncation: 25 gives 2, and anything below 10 gives 0.
    ClockP_usleep(count / 10u);
    return SystemP_SUCCESS;
}

uint32_t Zevedo_TimeStamp(void)
{
    // The time is cut to 32 bits and then to the same mask the client record carries as
    // w_TimeStampCounterMask.
    return static_cast<uint32_t>(ClockP_getTimeUsec()) & ZEVEDO_TIMESTAMP_MASK;
}

T_RETURNTYPE Zevedo_registerInterruptHandler(uint8_t deviceIndex, T_DFP_PLT_ISR_HANDLER isrHandler, void *value,
                                             T_DFP_PLT_HWI_HDL *hwiHdl)
{
    (void)deviceIndex;
    (void)value;  // the front end's handler takes no argument
    if (isrHandler == nullptr || hwiHdl == nullptr) {
        return SystemP_FAILED;
    }
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = Zevedo_ISRHandle;
    params.callback = frontEndIsrThunk;
    params.isPulse = 0u;
    // The handler is stored before the interrupt object is built, so an interrupt that arrives at
    // once already finds it.
    gZevedo_MCB.zevedolinkInterruptFunc = isrHandler;
    (void)HwiP_construct(&gZevedoHwiObj, &params);
    gZevedoHwiConstructed = true;
    *hwiHdl = &Zevedo_ISRHandle;
    return SystemP_SUCCESS;
}

T_RETURNTYPE Zevedo_deregisterInterruptHandler(T_DFP_PLT_HWI_HDL hwiHdl)
{
    const uint32_t intNum = intNumOf(hwiHdl);
    if (intNum == 0u) {
        return SystemP_FAILED;
    }
    // Only the constructed object for Zevedo_ISRHandle is destructed and its handler cleared; any
    // other number is just disabled.
    if (gZevedoHwiConstructed && intNum == Zevedo_ISRHandle) {
        HwiP_destruct(&gZevedoHwiObj);
        gZevedoHwiConstructed = false;
        gZevedo_MCB.zevedolinkInterruptFunc = nullptr;
    } else {
        (void)HwiP_disableInt(intNum);
    }
    return SystemP_SUCCESS;
}

T_RETURNTYPE Zevedo_maskHostIRQ(T_DFP_PLT_HWI_HDL hwiHdl)
{
    const uint32_t intNum = intNumOf(hwiHdl);
    if (intNum == 0u) {
        return SystemP_FAILED;
    }
    (void)HwiP_disableInt(intNum);
    return SystemP_SUCCESS;
}

T_RETURNTYPE Zevedo_unmaskHostIRQ(T_DFP_PLT_HWI_HDL hwiHdl)
{
    const uint32_t intNum = intNumOf(hwiHdl);
    if (intNum == 0u) {
        return SystemP_FAILED;
    }
    HwiP_enableInt(intNum);
    return SystemP_SUCCESS;
}

// The HwiP key is narrowed to 32 bits and later handed back unchanged to HwiP_restore.
uint32_t Zevedo_EnterCriticalRegion(void) { return static_cast<uint32_t>(HwiP_disable()); }

void Zevedo_ExitCriticalRegion(uint32_t key) { HwiP_restore(key); }

}  // extern "C"
