// Event groups of the kit's RTOS kernel.
//
// A waiting task keeps its request (the bits and two flags in the top byte)
// in its record; whoever sets bits that satisfy it stores the bits of that
// moment there, marked as a wake-up by bits, and readies it.
#include "kernel_private.h"
#include "event_groups.h"

// The record is laid directly over a caller's StaticEventGroup_t, so the two static_asserts below
// must keep the two types the same size and alignment; changing a member here means changing that
// public type too.
struct RtosEventGroup {
    WaitList waiters;
    EventBits_t bits;
    // Only kGroupDynamic is used: set for groups from pvPortMalloc, so vEventGroupDelete knows
    // whether to free the record.
    uint8_t flags;
    uint8_t reserved[3];
};
static_assert(sizeof(RtosEventGroup) == sizeof(StaticEventGroup_t), "StaticEventGroup_t does not match");
static_assert(alignof(RtosEventGroup) == alignof(StaticEventGroup_t), "StaticEventGroup_t does not match");

namespace {

// The top byte of a waiting task's eventBits carries these request flags, so the group's own bits
// are limited to the low 24; every set, clear and wait asserts that callers pass nothing in this
// byte.
constexpr EventBits_t kControlBits = 0xFF000000u;
constexpr EventBits_t kClearOnExit = 0x01000000u;
constexpr EventBits_t kUnblockedByBits = 0x02000000u;
constexpr EventBits_t kWaitForAll = 0x04000000u;
constexpr uint8_t kGroupDynamic = 0x01u;

// With `all`, every wanted bit must be set, otherwise any one is enough. Example: bits 0x5, wanted
// 0x6 gives 0x4, which fails for all (0x4 != 0x6) and passes for any.
bool satisfied(EventBits_t bits, EventBits_t wanted, bool all)
{
    return all ? (bits & wanted) == wanted : (bits & wanted) != 0u;
}

// Sets bits and readies the waiters they satisfy (inside a critical section).
void setBits(RtosEventGroup *g, EventBits_t bitsToSet)
{
    // The bits are set before the walk, so each waiter is tested against everything the group now
    // holds, not only the new bits.
    g->bits |= bitsToSet;
    // Bits to clear are collected and removed only after the walk, so one waiter's clear-on-exit
    // cannot hide bits from a later waiter in the same pass; two waiters both waiting on 0x1 with
    // clear are both woken, then 0x1 is cleared.
    EventBits_t clear = 0u;
    bool switchDue = false;
    RtosTask *t = g->waiters.head;
    while (t != nullptr) {
        // Taken before the wake because wakeWaiter takes `t` off this wait list.
        RtosTask *next = t->waitNext;
        const EventBits_t request = t->eventBits;
        const EventBits_t wanted = request & ~kControlBits;
        if (satisfied(g->bits, wanted, (request & kWaitForAll) != 0u)) {
            if ((request & kClearOnExit) != 0u) {
                clear |= wanted;
            }
            // The waiter receives the bits as they are before the deferred clear, marked so that
            // waitLocked can tell a wake by bits from a timeout.
            t->eventBits = g->bits | kUnblockedByBits;
            // wakeWaiter is evaluated first, so every satisfied waiter is woken even after a
            // switch is already due.
            switchDue = kernel::wakeWaiter(t) || switchDue;
        }
        t = next;
    }
    g->bits &= ~clear;
    if (switchDue) {
        kernel::requestSwitch();
    }
}

// Blocks on the group (inside a critical section, which the caller leaves),
// then reports the bits the wait ended with.
EventBits_t waitLocked(RtosEventGroup *g, EventBits_t request, TickType_t ticks)
{
    // Must be entered inside a critical section; it leaves that section itself and returns outside
    // it.
    RtosTask *self = kernel::current();
    // The request is kept in the task record so that setBits, run by another task or callback, can
    // test it and overwrite it with the result.
    self->eventBits = request;
    kernel::blockCurrent(&g->waiters, ticks);
    // Leaving the section lets the pended switch run; execution continues on the next line only
    // once the task is woken or its time runs out.
    taskEXIT_CRITICAL();

    taskENTER_CRITICAL();
    const EventBits_t outcome = self->eventBits;
    // Cleared so that no request or result stays in the record after the wait.
    self->eventBits = 0u;
    EventBits_t result;
    // Set by setBits, or alone by vEventGroupDelete, which makes the result 0; clear-on-exit was
    // already done by setBits.
    if ((outcome & kUnblockedByBits) != 0u) {
        result = outcome & ~kControlBits;
    } else {
        // Timed out: the bits of now, which may just have come to satisfy the wait.
        const EventBits_t wanted = request & ~kControlBits;
        // On a timeout the wanted bits are cleared only when they now satisfy the request and
        // clear-on-exit was asked for.
        result = g->bits;
        if (satisfied(result, wanted, (request & kWaitForAll) != 0u) && (request & kClearOnExit) != 0u) {
            g->bits &= ~wanted;
        }
    }
    taskEXIT_CRITICAL();
    return result;
}

}  // namespace

extern "C" {

// The record is zeroed with flags 0, so deleting a static group never frees it.
EventGroupHandle_t xEventGroupCreateStatic(StaticEventGroup_t *pxEventGroupBuffer)
{
    if (pxEventGroupBuffer == nullptr) {
        return nullptr;
    }
    auto *g = reinterpret_cast<RtosEventGroup *>(pxEventGroupBuffer);
    *g = RtosEventGroup{};
    return g;
}

EventGroupHandle_t xEventGroupCreate(void)
{
    auto *g = static_cast<RtosEventGroup *>(pvPortMalloc(sizeof(RtosEventGroup)));
    if (g != nullptr) {
        *g = RtosEventGroup{};
        g->flags = kGroupDynamic;
    }
    return g;
}

void vEventGroupDelete(EventGroupHandle_t xEventGroup)
{
    configASSERT(xEventGroup != nullptr);
    taskENTER_CRITICAL();
    bool switchDue = false;
    // Each wake removes the head, so the loop ends when no waiter remains; every waiter returns
    // from its wait with 0.
    while (xEventGroup->waiters.head != nullptr) {
        RtosTask *t = xEventGroup->waiters.head;
        t->eventBits = kUnblockedByBits;
        switchDue = kernel::wakeWaiter(t) || switchDue;
    }
    if (switchDue) {
        kernel::requestSwitch();
    }
    taskEXIT_CRITICAL();
    // Freed after leaving the critical section, and only for groups made by xEventGroupCreate.
    if ((xEventGroup->flags & kGroupDynamic) != 0u) {
        vPortFree(xEventGroup);
    }
}

EventBits_t xEventGroupWaitBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToWaitFor,
                                const BaseType_t xClearOnExit, const BaseType_t xWaitForAllBits,
                                TickType_t xTicksToWait)
{
    configASSERT(xEventGroup != nullptr);
    configASSERT(uxBitsToWaitFor != 0u && (uxBitsToWaitFor & kControlBits) == 0u);
    const bool all = xWaitForAllBits != pdFALSE;
    // The stack is checked only when the call may block.
    if (xTicksToWait != 0u) {
        kernel::checkCurrentStack();
    }
    taskENTER_CRITICAL();
    const EventBits_t bits = xEventGroup->bits;
    // Already satisfied: the bits are returned as they were before any clear-on-exit.
    if (satisfied(bits, uxBitsToWaitFor, all)) {
        if (xClearOnExit != pdFALSE) {
            xEventGroup->bits &= ~uxBitsToWaitFor;
        }
        taskEXIT_CRITICAL();
        return bits;
    }
    // Zero ticks: returns the current bits, which do not satisfy the wait.
    if (xTicksToWait == 0u) {
        taskEXIT_CRITICAL();
        return bits;
    }
    // Example: waiting for 0x3 with clear and all builds 0x05000003.
    const EventBits_t request =
        uxBitsToWaitFor | (xClearOnExit != pdFALSE ? kClearOnExit : 0u) | (all ? kWaitForAll : 0u);
    return waitLocked(xEventGroup, request, xTicksToWait);
}

EventBits_t xEventGroupSetBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet)
{
    configASSERT(xEventGroup != nullptr && (uxBitsToSet & kControlBits) == 0u);
    taskENTER_CRITICAL();
    setBits(xEventGroup, uxBitsToSet);
    const EventBits_t bits = xEventGroup->bits;
    taskEXIT_CRITICAL();
    return bits;
}

EventBits_t xEventGroupClearBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToClear)
{
    configASSERT(xEventGroup != nullptr && (uxBitsToClear & kControlBits) == 0u);
    taskENTER_CRITICAL();
    const EventBits_t bits = xEventGroup->bits;
    xEventGroup->bits = bits & ~uxBitsToClear;
    taskEXIT_CRITICAL();
    return bits;
}

EventBits_t xEventGroupGetBitsFromISR(EventGroupHandle_t xEventGroup)
{
    const uint32_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
    const EventBits_t bits = xEventGroup->bits;
    portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
    return bits;
}

EventBits_t xEventGroupSync(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet,
                            const EventBits_t uxBitsToWaitFor, TickType_t xTicksToWait)
{
    configASSERT(xEventGroup != nullptr && (uxBitsToSet & kControlBits) == 0u);
    configASSERT(uxBitsToWaitFor != 0u && (uxBitsToWaitFor & kControlBits) == 0u);
    if (xTicksToWait != 0u) {
        kernel::checkCurrentStack();
    }
    taskENTER_CRITICAL();
    // Kept so the result includes the bits this call set even if setBits cleared them for waiters
    // it woke.
    const EventBits_t original = xEventGroup->bits;
    setBits(xEventGroup, uxBitsToSet);
    // Tested on original | uxBitsToSet rather than on the group's bits, which setBits may already
    // have cleared. Example: original 0x1, set 0x2, wait 0x3: the test passes, 0x3 is returned and
    // cleared from the group.
    if (((original | uxBitsToSet) & uxBitsToWaitFor) == uxBitsToWaitFor) {
        // This task completes the rendezvous.
        const EventBits_t bits = original | uxBitsToSet;
        xEventGroup->bits &= ~uxBitsToWaitFor;
        taskEXIT_CRITICAL();
        return bits;
    }
    if (xTicksToWait == 0u) {
        const EventBits_t bits = xEventGroup->bits;
        taskEXIT_CRITICAL();
        return bits;
    }
    // A sync wait always needs every bit and clears them when it is satisfied.
    return waitLocked(xEventGroup, uxBitsToWaitFor | kClearOnExit | kWaitForAll, xTicksToWait);
}

BaseType_t xEventGroupSetBitsFromISR(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet,
                                     BaseType_t *pxHigherPriorityTaskWoken)
{
    // The set is not done in the interrupt: the callback below is passed to
    // xTimerPendFunctionCallFromISR, whose result is returned.
    return xTimerPendFunctionCallFromISR(vEventGroupSetBitsCallback, xEventGroup, uxBitsToSet,
                                         pxHigherPriorityTaskWoken);
}

BaseType_t xEventGroupClearBitsFromISR(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToClear)
{
    return xTimerPendFunctionCallFromISR(vEventGroupClearBitsCallback, xEventGroup, uxBitsToClear, nullptr);
}

void vEventGroupSetBitsCallback(void *pvEventGroup, const uint32_t ulBitsToSet)
{
    (void)xEventGroupSetBits(static_cast<EventGroupHandle_t>(pvEventGroup), ulBitsToSet);
}

void vEventGroupClearBitsCallback(void *pvEventGroup, const uint32_t ulBitsToClear)
{
    (void)xEventGroupClearBits(static_cast<EventGroupHandle_t>(pvEventGroup), ulBitsToClear);
}

}  // extern "C"
