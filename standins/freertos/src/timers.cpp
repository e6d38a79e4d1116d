// Software timers of the kit's RTOS kernel and the timer task.
//
// Only the timer task arms, re-arms and disarms timers, in the order their
// commands arrive. Armed timers wait in one list sorted by expiry, measured
// from the tick up to which the timer task has processed expiries (so the
// order survives the wrap of the tick count).
#include "kernel_private.h"
#include "queue.h"
#include "timers.h"

// Record behind every TimerHandle_t. A static timer lives in the caller's StaticTimer_t and a
// dynamic one in a pvPortMalloc block. After init, only the timer task's start and processExpired
// change next and expiry.
struct RtosTimer {
    const char *name;
    // A non-null next means armed. The list ends at the gEnd sentinel rather than at nullptr, so
    // the last armed timer still reads as armed to xTimerIsTimerActive and removeLocked.
    RtosTimer *next;  // armed: the next armed timer (the list ends at gEnd); dormant: nullptr
    TimerCallbackFunction_t callback;
    void *id;
    // Read only through periodOf and autoReload. CHANGE_PERIOD rewrites the count and keeps the
    // flags; vTimerSetReloadMode does the reverse.
    uint32_t period;  // ticks, with the flags above tmrMAX_PERIOD
    // Absolute tick of the next expiry. It is only ever compared as a distance from gBase, never
    // directly.
    TickType_t expiry;
};
// The creators reinterpret a caller's StaticTimer_t as this record, so size and alignment must
// agree.
static_assert(sizeof(RtosTimer) == sizeof(StaticTimer_t), "StaticTimer_t does not match the timer record");
static_assert(alignof(RtosTimer) == alignof(StaticTimer_t), "StaticTimer_t does not match the timer record");

namespace {

// Set when the timer re-arms itself one period after each expiry.
constexpr uint32_t kAutoReload = 0x80000000u;
// Set only by xTimerCreate. DELETE frees only records that carry it.
constexpr uint32_t kDynamic = 0x40000000u;
// Mask of the tick count. It must stay below both flag bits, or periodOf would return flag bits as
// ticks.
constexpr uint32_t kPeriod = tmrMAX_PERIOD;

// One request to the timer task, copied by value into gQueue.
struct TimerMessage {
    BaseType_t command;
    TickType_t value;  // the tick the command was issued at, or the new period
    RtosTimer *timer;
    // Used only by the execute-callback commands, together with parameter1 and parameter2. Timer
    // commands leave them null and 0.
    PendedFunction_t function;
    void *parameter1;
    uint32_t parameter2;
};

// Sentinel only: its fields are never read as a timer's.
RtosTimer gEnd;                   // end of the armed list
RtosTimer *gArmed = &gEnd;        // armed timers, earliest first
// Set to the tick handed to processExpired at the end of each pass. Keys are the unsigned
// differences expiry - gBase, so the order holds across the tick wrap while every armed expiry
// lies within one tick range after gBase.
TickType_t gBase;                 // expiries up to this tick have been processed
QueueHandle_t gQueue;             // the timer task's commands
TaskHandle_t gTimerTask;
StaticQueue_t gQueueBuffer;
// Backing store for the static command queue: configTIMER_QUEUE_LENGTH messages.
alignas(8) uint8_t gQueueStorage[configTIMER_QUEUE_LENGTH * sizeof(TimerMessage)];

bool autoReload(const RtosTimer *t) { return (t->period & kAutoReload) != 0u; }
TickType_t periodOf(const RtosTimer *t) { return t->period & kPeriod; }

// Creates the queue on the first timer creation, first task-side command or timer task creation.
// The critical section keeps two first callers from creating two queues.
void ensureQueue()
{
    taskENTER_CRITICAL();
    if (gQueue == nullptr) {
        gQueue = xQueueCreateStatic(configTIMER_QUEUE_LENGTH, sizeof(TimerMessage), gQueueStorage, &gQueueBuffer);
        vQueueAddToRegistry(gQueue, "TmrQ");
    }
    taskEXIT_CRITICAL();
}

// Armed list operations (timer task, inside a critical section so that
// other tasks see a timer as armed or not consistently).
void insertLocked(RtosTimer *t)
{
    // Example with 32-bit ticks: gBase 0xFFFFFFF0 and expiry 0x5 give key 0x15, while expiry
    // 0xFFFFFFF8 gives key 8 and so sorts first despite the larger raw value.
    const TickType_t key = t->expiry - gBase;
    RtosTimer **link = &gArmed;
    // The <= places a timer behind others with the same expiry, so equal expiries fire in the
    // order they were armed.
    while (*link != &gEnd && static_cast<TickType_t>((*link)->expiry - gBase) <= key) {
        link = &(*link)->next;
    }
    t->next = *link;
    *link = t;
}

void removeLocked(RtosTimer *t)
{
    // A dormant timer has nothing to unlink, which makes stopping or deleting a dormant timer a
    // no-op.
    if (t->next == nullptr) {
        return;
    }
    for (RtosTimer **link = &gArmed; *link != &gEnd; link = &(*link)->next) {
        if (*link == t) {
            *link = t->next;
            break;
        }
    }
    // Marks the timer dormant even if it was not found in the list.
    t->next = nullptr;
}

// Runs the callbacks of every timer due by `now`, in expiry order; an
// auto-reload timer is re-armed (one period after its expiry) first.
void processExpired(TickType_t now)
{
    // Ticks covered by this pass. Each armed timer's own distance from gBase is compared against
    // it.
    const TickType_t elapsed = now - gBase;
    for (;;) {
        taskENTER_CRITICAL();
        RtosTimer *t = gArmed;
        // The list is sorted, so the first timer not yet due ends the pass.
        if (t == &gEnd || static_cast<TickType_t>(t->expiry - gBase) > elapsed) {
            taskEXIT_CRITICAL();
            break;
        }
        // Unlinks the head and marks it dormant before it may be re-armed below.
        gArmed = t->next;
        t->next = nullptr;
        if (autoReload(t)) {
            // Re-arms from the old expiry, not from now, so the period does not drift. With gBase
            // 0, now 35, period 10 and expiry 10, the callback runs for 10, 20 and 30; the timer
            // stays armed at 40.
            t->expiry += periodOf(t);
            insertLocked(t);
        }
        // The callback runs outside the critical section in the timer task. Commands it sends are
        // handled only after this pass.
        taskEXIT_CRITICAL();
        t->callback(t);
    }
    // gBase moves only after the loop, so every key computed during the pass uses the same base.
    gBase = now;
}

// Arms a timer to expire one period after `issued` (processing at `now`).
void start(RtosTimer *t, TickType_t issued, TickType_t now)
{
    const TickType_t period = periodOf(t);
    TickType_t expiry = issued + period;
    // Checks whether the full period already elapsed while the command waited in the queue.
    // Example: issued 100, period 10, now 125 gives 25 >= 10, so the timer is due.
    bool due = static_cast<TickType_t>(now - issued) >= period;
    taskENTER_CRITICAL();
    // Restarting an armed timer unlinks it first, so it is never in the list twice.
    removeLocked(t);
    if (due && autoReload(t)) {
        // Steps past now in whole periods from the issue tick. Issued 100, period 10, now 125: 110
        // and 120 are not past, so the expiry becomes 130 and the callback runs once.
        while (static_cast<TickType_t>(expiry - issued) <= static_cast<TickType_t>(now - issued)) {
            expiry += period;
        }
    }
    t->expiry = expiry;
    // A due one-shot timer stays dormant but still gets its single callback below.
    if (!due || autoReload(t)) {
        insertLocked(t);
    }
    taskEXIT_CRITICAL();
    if (due) {
        t->callback(t);  // its time passed while the command waited
    }
}

// Acts on one command at the tick read for it. Expiries up to that tick have already run.
void handle(const TimerMessage &m, TickType_t now)
{
    RtosTimer *t = m.timer;
    switch (m.command) {
    case tmrCOMMAND_EXECUTE_CALLBACK:
    case tmrCOMMAND_EXECUTE_CALLBACK_FROM_ISR:
        m.function(m.parameter1, m.parameter2);
        break;
    case tmrCOMMAND_START:
    case tmrCOMMAND_RESET:
    case tmrCOMMAND_START_FROM_ISR:
    case tmrCOMMAND_RESET_FROM_ISR:
        // value is the tick the command was issued at, so the period counts from sending, not from
        // handling.
        start(t, m.value, now);
        break;
    case tmrCOMMAND_STOP:
    case tmrCOMMAND_STOP_FROM_ISR:
        taskENTER_CRITICAL();
        removeLocked(t);
        taskEXIT_CRITICAL();
        break;
    case tmrCOMMAND_CHANGE_PERIOD:
    case tmrCOMMAND_CHANGE_PERIOD_FROM_ISR:
        taskENTER_CRITICAL();
        // Replaces the count and keeps both flags. The start that follows arms the timer from now,
        // even if it was dormant.
        t->period = (t->period & ~kPeriod) | m.value;
        taskEXIT_CRITICAL();
        start(t, now, now);
        break;
    case tmrCOMMAND_DELETE:
        taskENTER_CRITICAL();
        removeLocked(t);
        taskEXIT_CRITICAL();
        // A static record belongs to its caller and is only unlinked.
        if ((t->period & kDynamic) != 0u) {
            vPortFree(t);
        }
        break;
    default:
        break;
    }
}

void timerTask(void *)
{
    // The first pass measures from the tick the task starts at.
    gBase = xTaskGetTickCount();
    for (;;) {
        processExpired(xTaskGetTickCount());
        // Blocks until the earliest expiry or a command. portMAX_DELAY is used when nothing is
        // armed.
        const TickType_t wait = gArmed != &gEnd ? static_cast<TickType_t>(gArmed->expiry - gBase) : portMAX_DELAY;
        TimerMessage m;
        if (xQueueReceive(gQueue, &m, wait) == pdPASS) {
            // Drains the queue without blocking. Expiries due by each command's tick run before
            // the command is applied.
            do {
                const TickType_t now = xTaskGetTickCount();
                processExpired(now);
                handle(m, now);
            } while (xQueueReceive(gQueue, &m, 0u) == pdPASS);
        }
    }
}

RtosTimer *init(RtosTimer *t, const char *name, TickType_t period, BaseType_t reload, void *id,
                TimerCallbackFunction_t callback, uint32_t flags)
{
    t->name = name;
    t->next = nullptr;
    t->callback = callback;
    t->id = id;
    // The flags are OR'd above the count; validPeriod has already kept the count below them.
    t->period = period | flags | (reload != pdFALSE ? kAutoReload : 0u);
    // Stays 0 until the first start.
    t->expiry = 0u;
    return t;
}

// A zero period is rejected, as is any count that would reach the flag bits.
bool validPeriod(TickType_t period) { return period != 0u && period <= kPeriod; }

BaseType_t send(const TimerMessage &m, BaseType_t *woken, TickType_t ticksToWait, bool fromIsr)
{
    if (fromIsr) {
        // An ISR cannot create the queue, so ISR sends fail until some task-side call has created
        // it.
        return gQueue != nullptr ? xQueueSendToBackFromISR(gQueue, &m, woken) : pdFAIL;
    }
    ensureQueue();
    // Before the scheduler runs (or while it is suspended) nothing could make room.
    const TickType_t wait = xTaskGetSchedulerState() == taskSCHEDULER_RUNNING ? ticksToWait : 0u;
    return xQueueSendToBack(gQueue, &m, wait);
}

}  // namespace

namespace kernel {

// Drops the armed list, queue handle and task handle without freeing anything. The next
// ensureQueue rebuilds the queue in the same static storage.
void resetTimers()
{
    gArmed = &gEnd;
    gQueue = nullptr;
    gTimerTask = nullptr;
}

}  // namespace kernel

extern "C" {

TimerHandle_t xTimerCreateStatic(const char *pcTimerName, const TickType_t xTimerPeriodInTicks,
                                 const BaseType_t xAutoReload, void *pvTimerID,
                                 TimerCallbackFunction_t pxCallbackFunction, StaticTimer_t *pxTimerBuffer)
{
    // A null buffer, a null callback or an invalid period returns nullptr and touches nothing.
    if (pxTimerBuffer == nullptr || pxCallbackFunction == nullptr || !validPeriod(xTimerPeriodInTicks)) {
        return nullptr;
    }
    ensureQueue();
    return init(reinterpret_cast<RtosTimer *>(pxTimerBuffer), pcTimerName, xTimerPeriodInTicks, xAutoReload,
                pvTimerID, pxCallbackFunction, 0u);
}

TimerHandle_t xTimerCreate(const char *pcTimerName, const TickType_t xTimerPeriodInTicks,
                           const BaseType_t xAutoReload, void *pvTimerID,
                           TimerCallbackFunction_t pxCallbackFunction)
{
    if (pxCallbackFunction == nullptr || !validPeriod(xTimerPeriodInTicks)) {
        return nullptr;
    }
    // A heap record, tagged kDynamic below so that DELETE frees it.
    auto *t = static_cast<RtosTimer *>(pvPortMalloc(sizeof(RtosTimer)));
    if (t == nullptr) {
        return nullptr;
    }
    ensureQueue();
    return init(t, pcTimerName, xTimerPeriodInTicks, xAutoReload, pvTimerID, pxCallbackFunction, kDynamic);
}

BaseType_t xTimerGenericCommand(TimerHandle_t xTimer, const BaseType_t xCommandID, const TickType_t xOptionalValue,
                                BaseType_t *pxHigherPriorityTaskWoken, const TickType_t xTicksToWait)
{
    configASSERT(xTimer != nullptr);
    // A new period is validated here because handle applies m.value without a check.
    if ((xCommandID == tmrCOMMAND_CHANGE_PERIOD || xCommandID == tmrCOMMAND_CHANGE_PERIOD_FROM_ISR) &&
        !validPeriod(xOptionalValue)) {
        return pdFAIL;
    }
    const TimerMessage m{xCommandID, xOptionalValue, xTimer, nullptr, nullptr, 0u};
    // Command ids from tmrFIRST_FROM_ISR_COMMAND up take the ISR send path, which never blocks and
    // never creates the queue.
    return send(m, pxHigherPriorityTaskWoken, xTicksToWait, xCommandID >= tmrFIRST_FROM_ISR_COMMAND);
}

BaseType_t xTimerIsTimerActive(TimerHandle_t xTimer)
{
    taskENTER_CRITICAL();
    // Armed exactly when next is non-null; see the field's rule.
    const bool armed = xTimer->next != nullptr;
    taskEXIT_CRITICAL();
    return armed ? pdTRUE : pdFALSE;
}

void *pvTimerGetTimerID(const TimerHandle_t xTimer)
{
    taskENTER_CRITICAL();
    void *id = xTimer->id;
    taskEXIT_CRITICAL();
    return id;
}

void vTimerSetTimerID(TimerHandle_t xTimer, void *pvNewID)
{
    taskENTER_CRITICAL();
    xTimer->id = pvNewID;
    taskEXIT_CRITICAL();
}

const char *pcTimerGetName(TimerHandle_t xTimer) { return xTimer->name; }

TickType_t xTimerGetPeriod(TimerHandle_t xTimer) { return periodOf(xTimer); }

// Returns the last expiry set by start or processExpired, or 0 if the timer was never started.
TickType_t xTimerGetExpiryTime(TimerHandle_t xTimer) { return xTimer->expiry; }

void vTimerSetReloadMode(TimerHandle_t xTimer, const BaseType_t xAutoReload)
{
    taskENTER_CRITICAL();
    // Changes only the flag. An armed timer keeps its expiry, and the mode takes effect at that
    // expiry or at the next start.
    xTimer->period = xAutoReload != pdFALSE ? (xTimer->period | kAutoReload) : (xTimer->period & ~kAutoReload);
    taskEXIT_CRITICAL();
}

UBaseType_t uxTimerGetReloadMode(TimerHandle_t xTimer) { return autoReload(xTimer) ? 1u : 0u; }

TaskHandle_t xTimerGetTimerDaemonTaskHandle(void) { return gTimerTask; }

BaseType_t xTimerPendFunctionCall(PendedFunction_t xFunctionToPend, void *pvParameter1, uint32_t ulParameter2,
                                  TickType_t xTicksToWait)
{
    // The function runs in the timer task, in queue order with timer commands.
    const TimerMessage m{tmrCOMMAND_EXECUTE_CALLBACK, 0u, nullptr, xFunctionToPend, pvParameter1, ulParameter2};
    return send(m, nullptr, xTicksToWait, false);
}

BaseType_t xTimerPendFunctionCallFromISR(PendedFunction_t xFunctionToPend, void *pvParameter1,
                                         uint32_t ulParameter2, BaseType_t *pxHigherPriorityTaskWoken)
{
    const TimerMessage m{tmrCOMMAND_EXECUTE_CALLBACK_FROM_ISR, 0u, nullptr, xFunctionToPend, pvParameter1,
                         ulParameter2};
    return send(m, pxHigherPriorityTaskWoken, 0u, true);
}

BaseType_t xTimerCreateTimerTask(void)
{
    ensureQueue();
    StaticTask_t *tcb = nullptr;
    StackType_t *stack = nullptr;
    uint32_t depth = 0;
    // The application supplies the task's control block, stack and stack depth.
    vApplicationGetTimerTaskMemory(&tcb, &stack, &depth);
    gTimerTask = xTaskCreateStatic(timerTask, configTIMER_SERVICE_TASK_NAME, depth, nullptr,
                                   configTIMER_TASK_PRIORITY, stack, tcb);
    return gTimerTask != nullptr ? pdPASS : pdFAIL;
}

}  // extern "C"
