// RTOS events: the kernel's event groups inside the caller's object.
// Interrupt routines set and clear bits through the kernel's timer task.
#include <kernel/dpl/EventP.h>
#include <kernel/dpl/HwiP.h>

#include "FreeRTOS.h"
#include "event_groups.h"

namespace {

// Layout placed over the caller's opaque EventP_Object. It holds the kernel's static event-group
// storage and the handle the kernel returns for it. The size check below keeps it inside the
// object.
struct EventP_Struct {
    StaticEventGroup_t eventObj;
    EventGroupHandle_t eventHndl;
};
static_assert(sizeof(EventP_Struct) <= sizeof(EventP_Object), "EventP_Object too small");

inline EventP_Struct *toStruct(EventP_Object *obj) { return reinterpret_cast<EventP_Struct *>(obj); }

// True when no bit lies outside EventP_BITS_MASK. Zero passes, so set and clear accept an empty
// mask, while waitBits rejects zero on its own.
bool validBits(uint32_t bits) { return (bits & ~EventP_BITS_MASK) == 0u; }

}  // namespace

extern "C" {

int32_t EventP_construct(EventP_Object *obj)
{
    if (obj == nullptr) {
        return SystemP_FAILED;
    }
    EventP_Struct *e = toStruct(obj);
    // Static creation takes no heap. A null handle is the only failure reported.
    e->eventHndl = xEventGroupCreateStatic(&e->eventObj);
    return (e->eventHndl != nullptr) ? SystemP_SUCCESS : SystemP_FAILED;
}

void EventP_destruct(EventP_Object *obj)
{
    if (obj != nullptr) {
        EventP_Struct *e = toStruct(obj);
        vEventGroupDelete(e->eventHndl);
        // The handle is nulled after deletion. The storage itself stays the caller's.
        e->eventHndl = nullptr;
    }
}

int32_t EventP_waitBits(EventP_Object *obj, uint32_t bitsToWaitFor, uint8_t clearOnExit, uint8_t waitForAll,
                        uint32_t timeToWaitInTicks, uint32_t *eventBits)
{
    // bitsToWaitFor must be non-zero and inside the mask, and a null out pointer fails before any
    // wait.
    if (obj == nullptr || eventBits == nullptr || clearOnExit > 2u || waitForAll > 2u || bitsToWaitFor == 0u ||
        !validBits(bitsToWaitFor)) {
        return SystemP_FAILED;
    }
    // The kernel returns the group's bits as they stood when the wait ended, before any clearing
    // on exit. That is what lets the check below tell a timeout from success.
    const uint32_t bits = xEventGroupWaitBits(toStruct(obj)->eventHndl, bitsToWaitFor, clearOnExit, waitForAll,
                                              timeToWaitInTicks);
    *eventBits = bits;
    // Example: waiting for 0x3 with waitForAll set and 0x1 returned gives TIMED_OUT. With
    // waitForAll zero, 0x1 succeeds. eventBits holds 0x1 either way.
    const bool satisfied =
        (waitForAll != 0u) ? (bits & bitsToWaitFor) == bitsToWaitFor : (bits & bitsToWaitFor) != 0u;
    return satisfied ? SystemP_SUCCESS : SystemP_TIMED_OUT;
}

int32_t EventP_setBits(EventP_Object *obj, uint32_t bitsToSet)
{
    if (obj == nullptr || !validBits(bitsToSet)) {
        return SystemP_FAILED;
    }
    EventGroupHandle_t h = toStruct(obj)->eventHndl;
    if (HwiP_inISR() != 0u) {
        BaseType_t woken = pdFALSE;
        // The interrupt variant fails when the kernel cannot queue the deferred request.
        if (xEventGroupSetBitsFromISR(h, bitsToSet, &woken) != pdPASS) {
            return SystemP_FAILED;
        }
        // Switches tasks on leaving the interrupt if the request woke a higher-priority task.
        portYIELD_FROM_ISR(woken);
    } else {
        (void)xEventGroupSetBits(h, bitsToSet);
    }
    return SystemP_SUCCESS;
}

int32_t EventP_clearBits(EventP_Object *obj, uint32_t bitsToClear)
{
    if (obj == nullptr || !validBits(bitsToClear)) {
        return SystemP_FAILED;
    }
    EventGroupHandle_t h = toStruct(obj)->eventHndl;
    if (HwiP_inISR() != 0u) {
        if (xEventGroupClearBitsFromISR(h, bitsToClear) != pdPASS) {
            return SystemP_FAILED;
        }
    } else {
        (void)xEventGroupClearBits(h, bitsToClear);
    }
    return SystemP_SUCCESS;
}

int32_t EventP_getBits(EventP_Object *obj, uint32_t *eventBits)
{
    if (obj == nullptr || eventBits == nullptr) {
        return SystemP_FAILED;
    }
    // Outside an interrupt, clearing no bits reads the group unchanged and returns its bits.
    EventGroupHandle_t h = toStruct(obj)->eventHndl;
    *eventBits = (HwiP_inISR() != 0u) ? xEventGroupGetBitsFromISR(h) : xEventGroupClearBits(h, 0u);
    return SystemP_SUCCESS;
}

}  // extern "C"
