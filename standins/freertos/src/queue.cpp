// Queues, semaphores and mutexes of the kit's RTOS kernel, and the queue
// registry.
//
// A semaphore is a queue of items of size 0 whose count is the semaphore's
// count; a mutex is a semaphore of count 1 with a holder. A task that finds
// no item (or no room) blocks on the queue's wait list; whoever changes the
// queue readies the most urgent waiter, which checks again when it runs (a
// more urgent task may have been faster) and, with time left, waits again.
#include <stdlib.h>
#include <string.h>

#include "kernel_private.h"
#include "queue.h"

// The record is laid over a caller's StaticQueue_t; for dynamic queues the item storage follows it
// in the same heap block.
struct RtosQueue {
    // A ring of length slots of itemSize bytes; nullptr when itemSize is 0, where only count
    // matters.
    uint8_t *storage;
    WaitList senders;    // tasks waiting for room
    WaitList receivers;  // tasks waiting for an item (or for the mutex)
    // Meaningful only while a mutex is taken (count 0); giveMutex sets it back to nullptr.
    RtosTask *holder;    // mutex: the task holding it
    uint32_t length;
    uint32_t itemSize;
    uint32_t count;       // items (semaphore count; 1 while a mutex is free)
    uint32_t readIndex;   // oldest item
    uint32_t writeIndex;  // where the next item at the back goes
    // Set to 1 by the first take of a recursive mutex and raised by each further take from the
    // holder.
    uint32_t recursion;   // recursive mutex: takes not yet given back
    // One of the queueQUEUE_TYPE_ values; isMutex tests it for both mutex kinds.
    uint8_t type;
    uint8_t flags;
    uint8_t reserved[2];
};
static_assert(sizeof(RtosQueue) == sizeof(StaticQueue_t), "StaticQueue_t does not match the queue record");
static_assert(alignof(RtosQueue) == alignof(StaticQueue_t), "StaticQueue_t does not match the queue record");

using kernel::current;

namespace {

constexpr uint8_t kQueueDynamic = 0x01u;

// The name pointer is stored as given, so the caller's string must outlive the registration.
struct RegistryEntry {
    const char *name;
    QueueHandle_t queue;
};
RegistryEntry gRegistry[configQUEUE_REGISTRY_SIZE];

bool isMutex(const RtosQueue *q) { return q->type == queueQUEUE_TYPE_MUTEX || q->type == queueQUEUE_TYPE_RECURSIVE_MUTEX; }

// The product is taken in size_t, so the offset is index * itemSize bytes from the start of
// storage.
uint8_t *slot(RtosQueue *q, uint32_t index) { return q->storage + static_cast<size_t>(index) * q->itemSize; }

RtosQueue *init(RtosQueue *q, uint32_t length, uint32_t itemSize, uint8_t *storage, uint8_t type, uint8_t flags)
{
    // Zeroing leaves both wait lists empty, no holder, count 0 and both indices at slot 0.
    memset(q, 0, sizeof *q);
    q->storage = itemSize != 0u ? storage : nullptr;
    q->length = length;
    q->itemSize = itemSize;
    q->type = type;
    q->flags = flags;
    if (isMutex(q)) {
        // A mutex starts free, with count 1; other types start at 0 and counting semaphores set
        // their count after init.
        q->count = 1u;  // free
    }
    return q;
}

// Item in (inside a critical section; there is room, or it overwrites).
void copyIn(RtosQueue *q, const void *item, BaseType_t position)
{
    if (q->itemSize != 0u) {
        // The send paths assert queueOVERWRITE only on a queue of length 1, so when full the slot
        // at readIndex holds the one item.
        if (position == queueOVERWRITE && q->count == q->length) {
            memcpy(slot(q, q->readIndex), item, q->itemSize);
            return;  // the one item is replaced: the count stays
        }
        if (position == queueSEND_TO_FRONT) {
            // Steps readIndex back with wrap-around, so the new item is read first. Example:
            // length 4, readIndex 0 becomes 3.
            q->readIndex = (q->readIndex == 0u ? q->length : q->readIndex) - 1u;
            memcpy(slot(q, q->readIndex), item, q->itemSize);
        } else {
            memcpy(slot(q, q->writeIndex), item, q->itemSize);
            // Example: length 4, writeIndex 3 wraps to 0.
            q->writeIndex = q->writeIndex + 1u == q->length ? 0u : q->writeIndex + 1u;
        }
    } else if (position == queueOVERWRITE && q->count == q->length) {
        // A full zero-size queue overwritten keeps its count at length.
        return;
    }
    ++q->count;
}

// Item out (inside a critical section; there is one).
void copyOut(RtosQueue *q, void *buffer, bool peek)
{
    if (q->itemSize != 0u) {
        memcpy(buffer, slot(q, q->readIndex), q->itemSize);
    }
    // A peek leaves both the index and the count, so the item remains for the next reader.
    if (!peek) {
        if (q->itemSize != 0u) {
            q->readIndex = q->readIndex + 1u == q->length ? 0u : q->readIndex + 1u;
        }
        --q->count;
    }
}

// Wakes only the most urgent waiter, the list's head; true when it outranks the running task.
bool wakeFirst(WaitList &list) { return list.head != nullptr && kernel::wakeWaiter(list.head); }

// Gives a held mutex back (inside a critical section, by its holder).
void giveMutex(RtosQueue *q)
{
    // Priority is dropped while the holder is still known, before the mutex is marked free with
    // count 1.
    bool switchDue = kernel::disinheritPriority(q->holder);
    q->holder = nullptr;
    q->recursion = 0;
    q->count = 1u;
    switchDue = wakeFirst(q->receivers) || switchDue;
    if (switchDue) {
        kernel::requestSwitch();
    }
}

BaseType_t receive(RtosQueue *q, void *buffer, TickType_t ticks, bool peek)
{
    configASSERT(q != nullptr);
    configASSERT(buffer != nullptr || q->itemSize == 0u);
    if (ticks != 0u) {
        kernel::checkCurrentStack();
    }
    TimeOut_t timeout;
    bool armed = false;
    // Each pass re-checks under the lock, because a woken task may find that a more urgent task
    // took the item first.
    for (;;) {
        taskENTER_CRITICAL();
        if (q->count != 0u) {
            copyOut(q, buffer, peek);
            bool switchDue;
            if (peek) {
                // The item is still there, so another reader is woken to see it too.
                switchDue = wakeFirst(q->receivers);  // the item is still there for another reader
            } else {
                if (isMutex(q)) {
                    q->holder = current();
                    // No task is current before the scheduler starts, so the held-mutex count is
                    // then skipped.
                    if (q->holder != nullptr) {
                        ++q->holder->mutexesHeld;
                    }
                }
                // Taking an item makes room, so the most urgent sender is woken.
                switchDue = wakeFirst(q->senders);
            }
            if (switchDue) {
                kernel::requestSwitch();
            }
            taskEXIT_CRITICAL();
            return pdPASS;
        }
        if (ticks == 0u) {
            taskEXIT_CRITICAL();
            return errQUEUE_EMPTY;
        }
        // The first blocking pass records the start time; later passes let xTaskCheckForTimeOut
        // shrink `ticks` to the time left or report the timeout.
        if (!armed) {
            vTaskInternalSetTimeOutState(&timeout);
            armed = true;
        } else if (xTaskCheckForTimeOut(&timeout, &ticks) != pdFALSE) {
            if (isMutex(q)) {
                // On timeout the holder's inherited priority is reduced according to the highest
                // priority still on the receivers list (tskIDLE_PRIORITY when none remain).
                kernel::disinheritAfterTimeout(q->holder, kernel::highestWaiterPriority(q->receivers));
            }
            taskEXIT_CRITICAL();
            return errQUEUE_EMPTY;
        }
        if (isMutex(q)) {
            // The holder inherits before this task blocks, so it runs at least at the waiter's
            // priority until it gives the mutex.
            kernel::inheritPriority(q->holder);
        }
        // blockCurrent only pends the switch; the task leaves the CPU when the critical section is
        // exited below.
        kernel::blockCurrent(&q->receivers, ticks);
        taskEXIT_CRITICAL();
    }
}

// The record and its items come from the heap as one block. Its size is
// reckoned in 32 bits, the width of a size on the device: a length and item
// size whose items and record together pass that width are refused, not
// wrapped to a small block that the items would overrun.
QueueHandle_t createDynamic(uint32_t length, uint32_t itemSize, uint8_t type)
{
    constexpr uint32_t kRecordBytes = sizeof(RtosQueue);
    // Zero length is refused. Example: with itemSize 16, a length above (UINT32_MAX -
    // sizeof(RtosQueue)) / 16 would overflow blockBytes and is refused.
    if (length == 0u || (itemSize != 0u && length > (UINT32_MAX - kRecordBytes) / itemSize)) {
        return nullptr;
    }
    const uint32_t blockBytes = kRecordBytes + length * itemSize;
    auto *q = static_cast<RtosQueue *>(pvPortMalloc(blockBytes));
    if (q == nullptr) {
        return nullptr;
    }
    // The items start right after the record, at q + 1.
    return init(q, length, itemSize, reinterpret_cast<uint8_t *>(q + 1), type, kQueueDynamic);
}

}  // namespace

namespace kernel {

void resetRegistry()
{
    for (RegistryEntry &e : gRegistry) {
        e = RegistryEntry{};
    }
}

}  // namespace kernel

extern "C" {

QueueHandle_t xQueueGenericCreateStatic(UBaseType_t uxQueueLength, UBaseType_t uxItemSize,
                                        uint8_t *pucQueueStorage, StaticQueue_t *pxStaticQueue,
                                        uint8_t ucQueueType)
{
    // Refuses a zero length, a missing record, or items with nowhere to be stored; a zero-size
    // queue needs no storage.
    if (uxQueueLength == 0u || pxStaticQueue == nullptr || (uxItemSize != 0u && pucQueueStorage == nullptr)) {
        return nullptr;
    }
    return init(reinterpret_cast<RtosQueue *>(pxStaticQueue), uxQueueLength, uxItemSize, pucQueueStorage, ucQueueType,
                0u);
}

QueueHandle_t xQueueGenericCreate(UBaseType_t uxQueueLength, UBaseType_t uxItemSize, uint8_t ucQueueType)
{
    return createDynamic(uxQueueLength, uxItemSize, ucQueueType);
}

QueueHandle_t xQueueCreateMutexStatic(uint8_t ucQueueType, StaticQueue_t *pxStaticQueue)
{
    return xQueueGenericCreateStatic(1u, 0u, nullptr, pxStaticQueue, ucQueueType);
}

QueueHandle_t xQueueCreateMutex(uint8_t ucQueueType) { return createDynamic(1u, 0u, ucQueueType); }

QueueHandle_t xQueueCreateCountingSemaphoreStatic(UBaseType_t uxMaxCount, UBaseType_t uxInitialCount,
                                                  StaticQueue_t *pxStaticQueue)
{
    // The initial count may equal but not exceed the maximum, which becomes the queue's length.
    if (uxMaxCount == 0u || uxInitialCount > uxMaxCount) {
        return nullptr;
    }
    QueueHandle_t q =
        xQueueGenericCreateStatic(uxMaxCount, 0u, nullptr, pxStaticQueue, queueQUEUE_TYPE_COUNTING_SEMAPHORE);
    if (q != nullptr) {
        // Set after init, which leaves a counting semaphore at 0.
        q->count = uxInitialCount;
    }
    return q;
}

QueueHandle_t xQueueCreateCountingSemaphore(UBaseType_t uxMaxCount, UBaseType_t uxInitialCount)
{
    if (uxMaxCount == 0u || uxInitialCount > uxMaxCount) {
        return nullptr;
    }
    QueueHandle_t q = createDynamic(uxMaxCount, 0u, queueQUEUE_TYPE_COUNTING_SEMAPHORE);
    if (q != nullptr) {
        q->count = uxInitialCount;
    }
    return q;
}

void vQueueDelete(QueueHandle_t xQueue)
{
    configASSERT(xQueue != nullptr);
    // Deleting requires that no task waits on either list; the queue's registry entry is removed
    // first.
    configASSERT(xQueue->senders.head == nullptr && xQueue->receivers.head == nullptr);
    vQueueUnregisterQueue(xQueue);
    if ((xQueue->flags & kQueueDynamic) != 0u) {
        vPortFree(xQueue);
    }
}

BaseType_t xQueueGenericSend(QueueHandle_t xQueue, const void *pvItemToQueue, TickType_t xTicksToWait,
                             BaseType_t xCopyPosition)
{
    RtosQueue *q = xQueue;
    configASSERT(q != nullptr);
    configASSERT(pvItemToQueue != nullptr || q->itemSize == 0u);
    configASSERT(xCopyPosition != queueOVERWRITE || q->length == 1u);
    // A mutex given through this path never waits and ignores xTicksToWait; it succeeds only while
    // taken (count 0) by the current task.
    if (isMutex(q)) {
        // Only the holder gives a mutex back; it never waits.
        BaseType_t given = pdFAIL;
        taskENTER_CRITICAL();
        if (q->count == 0u && q->holder == current()) {
            giveMutex(q);
            given = pdPASS;
        }
        taskEXIT_CRITICAL();
        return given;
    }
    if (xTicksToWait != 0u) {
        kernel::checkCurrentStack();
    }
    TimeOut_t timeout;
    bool armed = false;
    for (;;) {
        taskENTER_CRITICAL();
        // queueOVERWRITE is accepted even when the queue is full.
        if (q->count < q->length || xCopyPosition == queueOVERWRITE) {
            copyIn(q, pvItemToQueue, xCopyPosition);
            if (wakeFirst(q->receivers)) {
                kernel::requestSwitch();
            }
            taskEXIT_CRITICAL();
            return pdPASS;
        }
        if (xTicksToWait == 0u) {
            taskEXIT_CRITICAL();
            return errQUEUE_FULL;
        }
        if (!armed) {
            vTaskInternalSetTimeOutState(&timeout);
            armed = true;
        } else if (xTaskCheckForTimeOut(&timeout, &xTicksToWait) != pdFALSE) {
            taskEXIT_CRITICAL();
            return errQUEUE_FULL;
        }
        kernel::blockCurrent(&q->senders, xTicksToWait);
        taskEXIT_CRITICAL();
    }
}

BaseType_t xQueueReceive(QueueHandle_t xQueue, void *pvBuffer, TickType_t xTicksToWait)
{
    return receive(xQueue, pvBuffer, xTicksToWait, false);
}

BaseType_t xQueuePeek(QueueHandle_t xQueue, void *pvBuffer, TickType_t xTicksToWait)
{
    return receive(xQueue, pvBuffer, xTicksToWait, true);
}

BaseType_t xQueueSemaphoreTake(QueueHandle_t xQueue, TickType_t xTicksToWait)
{
    return receive(xQueue, nullptr, xTicksToWait, false);
}

BaseType_t xQueueTakeMutexRecursive(QueueHandle_t xMutex, TickType_t xTicksToWait)
{
    // Only recursive mutexes; a take by the current holder just raises the recursion depth without
    // blocking.
    configASSERT(xMutex != nullptr && xMutex->type == queueQUEUE_TYPE_RECURSIVE_MUTEX);
    taskENTER_CRITICAL();
    const bool held = xMutex->count == 0u && xMutex->holder == current();
    if (held) {
        ++xMutex->recursion;
    }
    taskEXIT_CRITICAL();
    if (held) {
        return pdPASS;
    }
    const BaseType_t taken = receive(xMutex, nullptr, xTicksToWait, false);
    if (taken == pdPASS) {
        // Written outside the critical section after receive has made this task the holder.
        xMutex->recursion = 1u;  // only the new holder touches it
    }
    return taken;
}

BaseType_t xQueueGiveMutexRecursive(QueueHandle_t xMutex)
{
    configASSERT(xMutex != nullptr && xMutex->type == queueQUEUE_TYPE_RECURSIVE_MUTEX);
    BaseType_t given = pdFAIL;
    taskENTER_CRITICAL();
    if (xMutex->count == 0u && xMutex->holder == current()) {
        // Each give undoes one take and only the last releases the mutex. Example: two takes leave
        // recursion 2; the first give leaves 1, the second reaches 0 and calls giveMutex.
        --xMutex->recursion;
        if (xMutex->recursion == 0u) {
            giveMutex(xMutex);
        }
        given = pdPASS;
    }
    taskEXIT_CRITICAL();
    return given;
}

TaskHandle_t xQueueGetMutexHolder(QueueHandle_t xSemaphore)
{
    taskENTER_CRITICAL();
    // Reports a holder only while the mutex is taken, and nullptr for non-mutex queues.
    TaskHandle_t holder = (isMutex(xSemaphore) && xSemaphore->count == 0u) ? xSemaphore->holder : nullptr;
    taskEXIT_CRITICAL();
    return holder;
}

TaskHandle_t xQueueGetMutexHolderFromISR(QueueHandle_t xSemaphore)
{
    return (isMutex(xSemaphore) && xSemaphore->count == 0u) ? xSemaphore->holder : nullptr;
}

BaseType_t xQueueGenericSendFromISR(QueueHandle_t xQueue, const void *pvItemToQueue,
                                    BaseType_t *pxHigherPriorityTaskWoken, BaseType_t xCopyPosition)
{
    portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
    RtosQueue *q = xQueue;
    // Mutexes are rejected here, and this path never blocks: a full queue returns errQUEUE_FULL at
    // once.
    configASSERT(q != nullptr && !isMutex(q));
    configASSERT(pvItemToQueue != nullptr || q->itemSize == 0u);
    configASSERT(xCopyPosition != queueOVERWRITE || q->length == 1u);
    BaseType_t sent = errQUEUE_FULL;
    const uint32_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
    if (q->count < q->length || xCopyPosition == queueOVERWRITE) {
        copyIn(q, pvItemToQueue, xCopyPosition);
        // A woken task of higher priority is only reported through the flag; the caller asks for
        // the switch.
        if (wakeFirst(q->receivers) && pxHigherPriorityTaskWoken != nullptr) {
            *pxHigherPriorityTaskWoken = pdTRUE;
        }
        sent = pdPASS;
    }
    portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
    return sent;
}

BaseType_t xQueueGiveFromISR(QueueHandle_t xQueue, BaseType_t *pxHigherPriorityTaskWoken)
{
    // A semaphore give is a zero-size send to the back, so the count rises by one unless it is
    // already at its maximum.
    return xQueueGenericSendFromISR(xQueue, nullptr, pxHigherPriorityTaskWoken, queueSEND_TO_BACK);
}

BaseType_t xQueueReceiveFromISR(QueueHandle_t xQueue, void *pvBuffer, BaseType_t *pxHigherPriorityTaskWoken)
{
    portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
    RtosQueue *q = xQueue;
    configASSERT(q != nullptr && !isMutex(q));
    configASSERT(pvBuffer != nullptr || q->itemSize == 0u);
    BaseType_t received = errQUEUE_EMPTY;
    const uint32_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
    if (q->count != 0u) {
        copyOut(q, pvBuffer, false);
        if (wakeFirst(q->senders) && pxHigherPriorityTaskWoken != nullptr) {
            *pxHigherPriorityTaskWoken = pdTRUE;
        }
        received = pdPASS;
    }
    portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
    return received;
}

BaseType_t xQueuePeekFromISR(QueueHandle_t xQueue, void *pvBuffer)
{
    portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
    // This path asserts a buffer even for zero-size items.
    configASSERT(xQueue != nullptr && pvBuffer != nullptr);
    BaseType_t received = errQUEUE_EMPTY;
    const uint32_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
    if (xQueue->count != 0u) {
        copyOut(xQueue, pvBuffer, true);
        received = pdPASS;
    }
    portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
    return received;
}

UBaseType_t uxQueueMessagesWaiting(QueueHandle_t xQueue)
{
    configASSERT(xQueue != nullptr);
    taskENTER_CRITICAL();
    const UBaseType_t n = xQueue->count;
    taskEXIT_CRITICAL();
    return n;
}

// Read without masking, as a single load of count.
UBaseType_t uxQueueMessagesWaitingFromISR(QueueHandle_t xQueue) { return xQueue->count; }

UBaseType_t uxQueueSpacesAvailable(QueueHandle_t xQueue)
{
    configASSERT(xQueue != nullptr);
    taskENTER_CRITICAL();
    const UBaseType_t n = xQueue->length - xQueue->count;
    taskEXIT_CRITICAL();
    return n;
}

BaseType_t xQueueIsQueueEmptyFromISR(QueueHandle_t xQueue) { return xQueue->count == 0u ? pdTRUE : pdFALSE; }

BaseType_t xQueueIsQueueFullFromISR(QueueHandle_t xQueue)
{
    return xQueue->count == xQueue->length ? pdTRUE : pdFALSE;
}

BaseType_t xQueueGenericReset(QueueHandle_t xQueue, BaseType_t xNewQueue)
{
    configASSERT(xQueue != nullptr && !isMutex(xQueue));
    taskENTER_CRITICAL();
    xQueue->count = 0u;
    xQueue->readIndex = 0u;
    xQueue->writeIndex = 0u;
    // The contents are dropped; one waiting sender is woken only when xNewQueue is pdFALSE.
    // Mutexes are refused by the assert.
    if (xNewQueue == pdFALSE && wakeFirst(xQueue->senders)) {
        kernel::requestSwitch();
    }
    taskEXIT_CRITICAL();
    return pdPASS;
}

void vQueueAddToRegistry(QueueHandle_t xQueue, const char *pcQueueName)
{
    if (xQueue == nullptr) {
        return;
    }
    taskENTER_CRITICAL();
    RegistryEntry *entry = nullptr;
    // An entry already holding this queue is reused and takes its new name; otherwise the first
    // empty entry is used. With a full registry nothing is recorded.
    for (RegistryEntry &e : gRegistry) {
        if (e.queue == xQueue) {
            entry = &e;
            break;
        }
        if (entry == nullptr && e.queue == nullptr) {
            entry = &e;
        }
    }
    if (entry != nullptr) {
        entry->queue = xQueue;
        entry->name = pcQueueName;
    }
    taskEXIT_CRITICAL();
}

void vQueueUnregisterQueue(QueueHandle_t xQueue)
{
    taskENTER_CRITICAL();
    for (RegistryEntry &e : gRegistry) {
        // Every entry for the queue is cleared, not only the first.
        if (e.queue == xQueue) {
            e = RegistryEntry{};
        }
    }
    taskEXIT_CRITICAL();
}

const char *pcQueueGetName(QueueHandle_t xQueue)
{
    const char *name = nullptr;
    taskENTER_CRITICAL();
    for (const RegistryEntry &e : gRegistry) {
        // A null handle never matches, so it gets nullptr rather than the name of an empty entry.
        if (e.queue == xQueue && xQueue != nullptr) {
            name = e.name;
        }
    }
    taskEXIT_CRITICAL();
    return name;
}

}  // extern "C"
