// Tasks and the scheduler of the kit's RTOS kernel.
//
// Every list of the scheduler changes only inside the kernel's critical
// section (interrupts of priority 7 masked), from tasks and from interrupt
// routines alike. Suspending the scheduler therefore only defers task
// switches: interrupt routines may still ready tasks and the tick keeps
// counting while it is suspended.
#include <string.h>

#include "kernel_private.h"
#include "timers.h"

#if portHAS_END_SCHEDULER
#include <setjmp.h>
#endif

// The running task (the context switch reads and writes it by name).
RtosTask *volatile pxCurrentTCB = nullptr;

namespace kernel {

namespace {

constexpr uint32_t kPriorities = configMAX_PRIORITIES;

// Each priority has a circular doubly linked list through next and prev. readyInsert adds at the
// tail, so tasks of equal priority take turns in arrival order.
RtosTask *gReady[kPriorities];  // circular lists; the head runs next at its priority
// topReadyPriority reads this mask, so it must be set whenever gReady[p] is non-empty and cleared
// whenever it empties.
uint32_t gReadyMask;            // bit p: gReady[p] is not empty
// Each node's delay counts ticks after the node before it, not after now. Wake-up times 3, 5 and 9
// are stored as 3, 2, 4, so a tick only has to change the head.
RtosTask *gDelayed;             // blocked with a time limit, by wake-up time (delta encoded)
RtosTask *gAllTasks;
// Linked through next. Such a task can't free its own stack while it still runs on it.
RtosTask *gDeleted;  // tasks that deleted themselves, for the idle task to release
RtosTask *gIdleTask;
volatile TickType_t gTickCount;
// A nesting count: vTaskSuspendAll raises it, and only the xTaskResumeAll that brings it back to
// zero may pend the deferred switch.
volatile UBaseType_t gSchedulerSuspended;
volatile bool gSchedulerRunning;
// Records a switch that was wanted but deferred. vTaskSwitchContext clears it once it has picked
// the next task.
volatile bool gYieldPending;
UBaseType_t gTaskCount;
uint16_t gLastTaskNumber;
uint32_t gLastSwitchTime;  // run-time counter at the last switch
#if portHAS_END_SCHEDULER
jmp_buf gStartPoint;
#endif

// --- lists (inside critical sections) ---

void readyInsert(RtosTask *t)
{
    // Inserting before the head puts the task at the tail, so it runs after the tasks already
    // ready at its priority.
    RtosTask *&head = gReady[t->priority];
    if (head == nullptr) {
        t->next = t;
        t->prev = t;
        head = t;
        gReadyMask |= 1u << t->priority;
    } else {
        t->prev = head->prev;
        t->next = head;
        head->prev->next = t;
        head->prev = t;
    }
    t->list = kListReady;
}

// A task whose next points to itself is alone on its list. Removing it empties the list, so its
// mask bit must go too.
void readyRemove(RtosTask *t)
{
    RtosTask *&head = gReady[t->priority];
    if (t->next == t) {
        head = nullptr;
        gReadyMask &= ~(1u << t->priority);
    } else {
        t->prev->next = t->next;
        t->next->prev = t->prev;
        // If the head left, the next task in the circle becomes the one to run at this priority.
        if (head == t) {
            head = t->next;
        }
    }
    t->next = nullptr;
    t->prev = nullptr;
    t->list = kListNone;
}

// Walks the list and spends each node's delta from ticks until the remainder fits. With deltas 3,
// 2, 4 and ticks 6, the walk passes 3 and 2 and leaves 1; it stops before the 4. The new task gets
// delta 1, and the node after it drops to 3.
void delayedInsert(RtosTask *t, TickType_t ticks)
{
    RtosTask *prev = nullptr;
    RtosTask *it = gDelayed;
    // With <=, a task waking at the same tick as others goes after them.
    while (it != nullptr && it->delay <= ticks) {
        ticks -= it->delay;
        prev = it;
        it = it->next;
    }
    t->delay = ticks;
    t->prev = prev;
    t->next = it;
    if (it != nullptr) {
        // The follower's delta now counts from the new task, so the new task's ticks come off it.
        it->delay -= ticks;
        it->prev = t;
    }
    if (prev != nullptr) {
        prev->next = t;
    } else {
        gDelayed = t;
    }
    t->list = kListDelayed;
}

// Handing the removed delta on to the successor keeps every later wake-up time where it was.
void delayedRemove(RtosTask *t)
{
    if (t->next != nullptr) {
        t->next->delay += t->delay;
        t->next->prev = t->prev;
    }
    if (t->prev != nullptr) {
        t->prev->next = t->next;
    } else {
        gDelayed = t->next;
    }
    t->next = nullptr;
    t->prev = nullptr;
    t->delay = 0;
    t->list = kListNone;
}

// Keeps the list sorted by priority, highest first. Because of >=, a task goes after waiters of
// equal priority, so equal priorities are served first come, first served.
void waitInsert(WaitList *list, RtosTask *t)
{
    RtosTask *prev = nullptr;
    RtosTask *it = list->head;
    while (it != nullptr && it->priority >= t->priority) {
        prev = it;
        it = it->waitNext;
    }
    t->waitPrev = prev;
    t->waitNext = it;
    if (it != nullptr) {
        it->waitPrev = t;
    }
    if (prev != nullptr) {
        prev->waitNext = t;
    } else {
        list->head = t;
    }
    t->waitList = list;
}

void waitRemove(RtosTask *t)
{
    WaitList *list = t->waitList;
    if (t->waitNext != nullptr) {
        t->waitNext->waitPrev = t->waitPrev;
    }
    if (t->waitPrev != nullptr) {
        t->waitPrev->waitNext = t->waitNext;
    } else {
        list->head = t->waitNext;
    }
    t->waitNext = nullptr;
    t->waitPrev = nullptr;
    t->waitList = nullptr;
}

// Takes a task off whatever scheduling list and wait list it is on.
void unlink(RtosTask *t)
{
    // Suspended or deleted tasks are on no scheduling list, so only ready and delayed tasks need
    // unlinking here. Afterwards list always reads kListNone.
    if (t->list == kListReady) {
        readyRemove(t);
    } else if (t->list == kListDelayed) {
        delayedRemove(t);
    }
    t->list = kListNone;
    if (t->waitList != nullptr) {
        waitRemove(t);
    }
}

// Only a strictly higher priority counts, so a task of equal priority waits for a yield or a time
// slice. Before the scheduler runs, the answer is always false.
bool preempts(const RtosTask *t)
{
    const RtosTask *c = current();
    return gSchedulerRunning && c != nullptr && t->priority > c->priority;
}

// Needs a non-empty mask, since __builtin_clz of zero is undefined. A mask of 0b1001 has 28
// leading zeros, giving priority 3.
UBaseType_t topReadyPriority() { return 31u - static_cast<UBaseType_t>(__builtin_clz(gReadyMask)); }

// True when priority 0 is the only level with ready tasks and its list holds exactly one task.
bool onlyIdleReady() { return gReadyMask == 1u && gReady[0]->next == gReady[0]; }

// Changes a task's priority, keeping it in place on its lists.
void setPriority(RtosTask *t, UBaseType_t priority)
{
    if (t->priority == priority) {
        return;
    }
    const bool ready = t->list == kListReady;
    // The ready list is chosen by priority, so the task must leave the old list before its
    // priority changes. It rejoins at the tail of the new one.
    if (ready) {
        readyRemove(t);
    }
    t->priority = static_cast<uint8_t>(priority);
    if (ready) {
        readyInsert(t);
    }
    // Wait lists are sorted by priority, so the task is taken out and put back to reach its new
    // place.
    if (t->waitList != nullptr) {
        WaitList *list = t->waitList;
        waitRemove(t);
        waitInsert(list, t);
    }
}

// Lets `ticks` ticks pass: tasks whose time has come become ready; true
// when one of them is more urgent than the running task.
bool advanceTicks(TickType_t ticks)
{
    gTickCount = gTickCount + ticks;
    bool preempt = false;
    // Wakes tasks from the front while their delta fits in the ticks left. With deltas 2, 3 and
    // ticks 4, the first wakes and leaves 2; the second's 3 doesn't fit, so it becomes 1.
    while (gDelayed != nullptr && gDelayed->delay <= ticks) {
        RtosTask *t = gDelayed;
        ticks -= t->delay;
        t->delay = 0;
        gDelayed = t->next;
        if (gDelayed != nullptr) {
            gDelayed->prev = nullptr;
        }
        t->next = nullptr;
        t->list = kListNone;
        // A task woken by its time limit also leaves the object it was waiting on; its caller sees
        // the timeout.
        if (t->waitList != nullptr) {
            waitRemove(t);
        }
        readyInsert(t);
        preempt = preempt || preempts(t);
    }
    if (gDelayed != nullptr) {
        gDelayed->delay -= ticks;
    }
    return preempt;
}

void copyName(RtosTask *t, const char *name)
{
    size_t i = 0;
    if (name != nullptr) {
        // Copies at most sizeof name - 1 characters, so the name is always terminated. A null name
        // gives an empty one.
        for (; i + 1u < sizeof t->name && name[i] != '\0'; ++i) {
            t->name[i] = name[i];
        }
    }
    t->name[i] = '\0';
}

void reportOverflow(RtosTask *t)
{
    // The kTaskOverflowSeen flag makes the hook run at most once per task.
    if ((t->flags & kTaskOverflowSeen) == 0u) {
        t->flags |= kTaskOverflowSeen;
        vApplicationStackOverflowHook(t, t->name);
    }
}

void addNewTask(RtosTask *t)
{
    taskENTER_CRITICAL();
    t->allNext = gAllTasks;
    gAllTasks = t;
    ++gTaskCount;
    t->number = ++gLastTaskNumber;
    readyInsert(t);
    RtosTask *c = current();
    // Before the scheduler starts, the current task is the highest-priority task created so far.
    // On a tie the earlier task stays current.
    if (c == nullptr || (!gSchedulerRunning && t->priority > c->priority)) {
        pxCurrentTCB = t;
    } else if (preempts(t)) {
        vPortPendSwitch();
    }
    taskEXIT_CRITICAL();
}

RtosTask *createTask(TaskFunction_t code, const char *name, uint32_t depth, void *parameter, UBaseType_t priority,
                     StackType_t *stack, RtosTask *t, uint8_t flags)
{
    // Clears every field, so lists, wait links, counts and run time all start at zero or null.
    memset(t, 0, sizeof *t);
    // Priorities above the highest level are clamped, not refused.
    if (priority >= kPriorities) {
        priority = kPriorities - 1u;
    }
    copyName(t, name);
    t->stack = stack;
    t->stackDepth = depth;
    t->priority = static_cast<uint8_t>(priority);
    t->basePriority = t->priority;
    t->flags = flags;
    port::initTaskContext(t, code, parameter);
    addNewTask(t);
    return t;
}

void freeTask(RtosTask *t)
{
    port::releaseTaskContext(t);
    // Only memory taken by xTaskCreate is freed here. Static buffers stay with their owner.
    if ((t->flags & kTaskDynamic) != 0u) {
        vPortFree(t->stack);
        vPortFree(t);
    }
}

void releaseDeletedTasks()
{
    // Takes one task at a time inside the critical section and frees it after leaving, so freeing
    // never runs with interrupts masked.
    for (;;) {
        taskENTER_CRITICAL();
        RtosTask *t = gDeleted;
        if (t != nullptr) {
            gDeleted = t->next;
            t->next = nullptr;
        }
        taskEXIT_CRITICAL();
        if (t == nullptr) {
            return;
        }
        freeTask(t);
    }
}

#if configUSE_TICKLESS_IDLE
TickType_t expectedIdleTime()
{
    if (!onlyIdleReady() || gYieldPending) {
        return 0;
    }
    // The head's delta equals the ticks until the first wake-up, because nothing comes before it.
    return gDelayed != nullptr ? gDelayed->delay : portMAX_DELAY;
}
#endif

void idleTask(void *)
{
    for (;;) {
        releaseDeletedTasks();
        // Gives up the processor to other ready tasks of the idle priority, if any.
        if (configIDLE_SHOULD_YIELD && gReady[tskIDLE_PRIORITY] != nullptr &&
            gReady[tskIDLE_PRIORITY]->next != gReady[tskIDLE_PRIORITY]) {
            taskYIELD();
        }
#if configUSE_IDLE_HOOK
        vApplicationIdleHook();
#endif
#if configUSE_TICKLESS_IDLE
        if (expectedIdleTime() >= configEXPECTED_IDLE_TIME_BEFORE_SLEEP) {
            vTaskSuspendAll();
            // Checked again after suspending the scheduler, since a task may have become ready
            // between the first check and the suspension.
            const TickType_t expected = expectedIdleTime();
            if (expected >= configEXPECTED_IDLE_TIME_BEFORE_SLEEP) {
                portSUPPRESS_TICKS_AND_SLEEP(expected);
            }
            (void)xTaskResumeAll();
        }
#endif
        // Waits in the port only while nothing else is ready; otherwise it goes straight round the
        // loop.
        if (onlyIdleReady()) {
            port::idleWait();
        }
    }
}

void resetScheduler()
{
    // gLastTaskNumber is not reset, so task numbers keep rising across restarts.
    for (RtosTask *&head : gReady) {
        head = nullptr;
    }
    gReadyMask = 0;
    gDelayed = nullptr;
    gAllTasks = nullptr;
    gDeleted = nullptr;
    gIdleTask = nullptr;
    gTickCount = 0;
    gSchedulerSuspended = 0;
    gSchedulerRunning = false;
    gYieldPending = false;
    gTaskCount = 0;
    pxCurrentTCB = nullptr;
}

}  // namespace

bool schedulerRunning() { return gSchedulerRunning; }

bool wakeWaiter(RtosTask *t)
{
    // Takes the task off both the wait list and the delayed list before it becomes ready, so its
    // time limit can no longer fire.
    unlink(t);
    readyInsert(t);
    const bool preempt = preempts(t);
    if (preempt) {
        gYieldPending = true;  // also for interrupt routines that do not yield themselves
    }
    return preempt;
}

// Removes the running task from its ready list and puts it on the wait list and/or the delayed
// list. With portMAX_DELAY and no list it sits on no list at all, which eTaskGetState reports as
// suspended. The switch is pended and takes place once the caller leaves the critical section.
void blockCurrent(WaitList *list, TickType_t ticks)
{
    // A task can only block where a switch can happen right after: not in
    // an interrupt routine, not with the scheduler suspended, and not inside
    // a critical section of its own caller (HwiP_disable) or with PRIMASK set.
    configASSERT(gSchedulerRunning);
    configASSERT(gSchedulerSuspended == 0u);
    configASSERT(xPortIsInsideInterrupt() == pdFALSE);
    configASSERT(port::switchPossibleAfterCritical());
    RtosTask *c = current();
    readyRemove(c);
    if (list != nullptr) {
        waitInsert(list, c);
    }
    if (ticks != portMAX_DELAY) {
        delayedInsert(c, ticks);
    }
    vPortPendSwitch();
}

void requestSwitch()
{
    if (gSchedulerRunning) {
        vPortPendSwitch();
    }
}

void inheritPriority(RtosTask *holder)
{
    const RtosTask *c = current();
    // Only raises the holder. A holder already at or above the caller's priority keeps its own.
    if (holder != nullptr && c != nullptr && holder->priority < c->priority) {
        setPriority(holder, c->priority);
    }
}

// Returns true when the holder's priority dropped while the scheduler runs, meaning the caller
// should ask for a switch.
bool disinheritPriority(RtosTask *holder)
{
    if (holder == nullptr) {
        return false;
    }
    configASSERT(holder->mutexesHeld != 0u);
    --holder->mutexesHeld;
    // A holder that still has other mutexes keeps its raised priority until it gives the last one.
    if (holder->priority == holder->basePriority || holder->mutexesHeld != 0u) {
        return false;
    }
    setPriority(holder, holder->basePriority);
    return gSchedulerRunning;
}

void disinheritAfterTimeout(RtosTask *holder, UBaseType_t highestWaiterPriority)
{
    if (holder == nullptr || holder->mutexesHeld != 1u) {
        return;  // with several mutexes held the priority stays until they are all given
    }
    // Drops the holder to the larger of its base priority and the highest priority still waiting.
    // A waiter that timed out no longer raises it.
    UBaseType_t priority = holder->basePriority;
    if (highestWaiterPriority > priority) {
        priority = highestWaiterPriority;
    }
    setPriority(holder, priority);
}

void checkCurrentStack()
{
    RtosTask *c = current();
    if (gSchedulerRunning && c != nullptr && port::stackOverflowed(c, true)) {
        reportOverflow(c);
    }
}

[[noreturn]] void schedulerEnded()
{
    // allNext is read before freeTask, which may release the memory that holds it.
    RtosTask *t = gAllTasks;
    while (t != nullptr) {
        RtosTask *next = t->allNext;
        freeTask(t);
        t = next;
    }
    t = gDeleted;
    while (t != nullptr) {
        RtosTask *next = t->next;
        freeTask(t);
        t = next;
    }
    resetScheduler();
    resetTimers();
    resetRegistry();
#if portHAS_END_SCHEDULER
    // Returns into vTaskStartScheduler at its setjmp, which then returns to its caller.
    longjmp(gStartPoint, 1);
#else
    for (;;) {
    }
#endif
}

}  // namespace kernel

using namespace kernel;

extern "C" {

TaskHandle_t xTaskCreateStatic(TaskFunction_t pxTaskCode, const char *pcName, uint32_t ulStackDepth,
                               void *pvParameters, UBaseType_t uxPriority, StackType_t *puxStackBuffer,
                               StaticTask_t *pxTaskBuffer)
{
    // Checks every argument before any field is touched, so bad input returns null and changes no
    // state.
    if (pxTaskCode == nullptr || puxStackBuffer == nullptr || pxTaskBuffer == nullptr || ulStackDepth == 0u) {
        return nullptr;
    }
    return createTask(pxTaskCode, pcName, ulStackDepth, pvParameters, uxPriority, puxStackBuffer,
                      reinterpret_cast<RtosTask *>(pxTaskBuffer), 0u);
}

BaseType_t xTaskCreate(TaskFunction_t pxTaskCode, const char *pcName, configSTACK_DEPTH_TYPE usStackDepth,
                       void *pvParameters, UBaseType_t uxPriority, TaskHandle_t *pxCreatedTask)
{
    // The byte count must fit in 32 bits. With 4-byte stack entries, the largest accepted depth is
    // UINT32_MAX / 4.
    if (pxTaskCode == nullptr || usStackDepth == 0u || usStackDepth > UINT32_MAX / sizeof(StackType_t)) {
        return errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY;
    }
    auto *stack = static_cast<StackType_t *>(pvPortMalloc(usStackDepth * sizeof(StackType_t)));
    auto *t = static_cast<RtosTask *>(pvPortMalloc(sizeof(RtosTask)));
    // If either allocation failed, both are released, so a partial failure keeps no memory.
    if (stack == nullptr || t == nullptr) {
        vPortFree(stack);
        vPortFree(t);
        return errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY;
    }
    TaskHandle_t handle = createTask(pxTaskCode, pcName, usStackDepth, pvParameters, uxPriority, stack, t, kTaskDynamic);
    if (pxCreatedTask != nullptr) {
        *pxCreatedTask = handle;
    }
    return pdPASS;
}

void vTaskDelete(TaskHandle_t xTaskToDelete)
{
    taskENTER_CRITICAL();
    // A null handle means the calling task.
    RtosTask *t = xTaskToDelete != nullptr ? xTaskToDelete : current();
    configASSERT(t != nullptr && t->list != kListDeleted);
    // A mutex names its holder: deleting the holder would strand the mutex,
    // or let it name the next task created in this memory.
    configASSERT(t->mutexesHeld == 0u);
    unlink(t);
    // Walks the links of the all-tasks list so it can unhook t wherever it is, including at the
    // head.
    for (RtosTask **link = &gAllTasks; *link != nullptr; link = &(*link)->allNext) {
        if (*link == t) {
            *link = t->allNext;
            break;
        }
    }
    --gTaskCount;
    t->list = kListDeleted;
    // Only a running task that deletes itself while the scheduler runs goes to the idle task. Any
    // other task is freed at once, after the critical section.
    const bool self = t == current() && gSchedulerRunning;
    if (self) {
        // The task runs on its stack until the switch: the idle task releases it.
        configASSERT(gSchedulerSuspended == 0u);
        t->next = gDeleted;
        gDeleted = t;
        vPortPendSwitch();
    } else if (t == current()) {
        // Before the scheduler starts, the current task must stay a ready task, so the
        // highest-priority ready task takes its place.
        pxCurrentTCB = gReadyMask != 0u ? gReady[topReadyPriority()] : nullptr;
    }
    taskEXIT_CRITICAL();
    if (!self) {
        freeTask(t);
    }
}

void vTaskDelay(TickType_t xTicksToDelay)
{
    // A delay of zero only yields; it doesn't block.
    if (xTicksToDelay == 0u) {
        taskYIELD();
        return;
    }
    checkCurrentStack();
    taskENTER_CRITICAL();
    blockCurrent(nullptr, xTicksToDelay);
    taskEXIT_CRITICAL();
}

BaseType_t xTaskDelayUntil(TickType_t *pxPreviousWakeTime, TickType_t xTimeIncrement)
{
    configASSERT(pxPreviousWakeTime != nullptr && xTimeIncrement != 0u);
    checkCurrentStack();
    taskENTER_CRITICAL();
    const TickType_t now = gTickCount;
    const TickType_t wake = *pxPreviousWakeTime + xTimeIncrement;
    // Unsigned subtraction keeps this right across tick wrap-around. With previous 100, increment
    // 10 and now 105, elapsed is 5, so the task blocks 5 ticks. At now 115 it doesn't block, but
    // the wake time still moves on to 110 and pdFALSE is returned.
    const bool delay = static_cast<TickType_t>(now - *pxPreviousWakeTime) < xTimeIncrement;
    *pxPreviousWakeTime = wake;
    if (delay) {
        blockCurrent(nullptr, wake - now);
    }
    taskEXIT_CRITICAL();
    // A period already missed still yields, so equal-priority tasks get a turn.
    if (!delay) {
        taskYIELD();
    }
    return delay ? pdTRUE : pdFALSE;
}

UBaseType_t uxTaskPriorityGet(TaskHandle_t xTask)
{
    taskENTER_CRITICAL();
    const RtosTask *t = xTask != nullptr ? xTask : current();
    const UBaseType_t priority = t->priority;
    taskEXIT_CRITICAL();
    return priority;
}

UBaseType_t uxTaskPriorityGetFromISR(TaskHandle_t xTask)
{
    const uint32_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
    const RtosTask *t = xTask != nullptr ? xTask : current();
    const UBaseType_t priority = t->priority;
    portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
    return priority;
}

void vTaskPrioritySet(TaskHandle_t xTask, UBaseType_t uxNewPriority)
{
    if (uxNewPriority >= kPriorities) {
        uxNewPriority = kPriorities - 1u;
    }
    taskENTER_CRITICAL();
    RtosTask *t = xTask != nullptr ? xTask : current();
    // Only base priority is compared, so setting the same base again does nothing, even while a
    // priority is inherited.
    if (t->basePriority != uxNewPriority) {
        const bool inherited = t->priority != t->basePriority;
        t->basePriority = static_cast<uint8_t>(uxNewPriority);
        // A task that holds an inherited priority keeps it unless the new one is higher.
        if (!inherited || uxNewPriority > t->priority) {
            const bool lowered = uxNewPriority < t->priority;
            setPriority(t, uxNewPriority);
            // The running task asks for a switch when it lowers itself; another task does when it
            // now outranks the running one.
            if (t == current() ? lowered : preempts(t)) {
                requestSwitch();
            }
        }
    }
    taskEXIT_CRITICAL();
}

void vTaskSuspend(TaskHandle_t xTaskToSuspend)
{
    // Decided before the critical section, since the stack check runs outside it.
    const bool self = xTaskToSuspend == nullptr || xTaskToSuspend == current();
    if (self) {
        checkCurrentStack();
    }
    taskENTER_CRITICAL();
    RtosTask *t = xTaskToSuspend != nullptr ? xTaskToSuspend : current();
    configASSERT(t != nullptr && t->list != kListDeleted);
    unlink(t);
    // Set after unlink, which leaves kListNone behind. vTaskResume accepts only tasks marked this
    // way.
    t->list = kListSuspended;
    if (t == current()) {
        if (gSchedulerRunning) {
            configASSERT(gSchedulerSuspended == 0u);
            vPortPendSwitch();
        } else {
            pxCurrentTCB = gReadyMask != 0u ? gReady[topReadyPriority()] : nullptr;
        }
    }
    taskEXIT_CRITICAL();
}

void vTaskResume(TaskHandle_t xTaskToResume)
{
    taskENTER_CRITICAL();
    // Resuming the running task or a task that isn't suspended does nothing.
    if (xTaskToResume != nullptr && xTaskToResume != current() && xTaskToResume->list == kListSuspended) {
        readyInsert(xTaskToResume);
        if (preempts(xTaskToResume)) {
            requestSwitch();
        }
    }
    taskEXIT_CRITICAL();
}

BaseType_t xTaskResumeFromISR(TaskHandle_t xTaskToResume)
{
    portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
    BaseType_t yield = pdFALSE;
    const uint32_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
    // Sets gYieldPending in addition to returning pdTRUE, so the switch still happens if the
    // routine doesn't yield.
    if (xTaskToResume != nullptr && xTaskToResume->list == kListSuspended) {
        readyInsert(xTaskToResume);
        if (preempts(xTaskToResume)) {
            gYieldPending = true;
            yield = pdTRUE;
        }
    }
    portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
    return yield;
}

eTaskState eTaskGetState(TaskHandle_t xTask)
{
    taskENTER_CRITICAL();
    eTaskState state;
    // The current task counts as running unless it has deleted itself and still waits for the
    // switch.
    if (xTask == current() && xTask->list != kListDeleted) {
        state = eRunning;
    } else {
        switch (xTask->list) {
        case kListReady:
            state = eReady;
            break;
        case kListDelayed:
            state = eBlocked;
            break;
        case kListSuspended:
            state = eSuspended;
            break;
        case kListDeleted:
            state = eDeleted;
            break;
        default:
            // Waiting without a time limit: on an object, or for nothing at all.
            state = xTask->waitList != nullptr ? eBlocked : eSuspended;
            break;
        }
    }
    taskEXIT_CRITICAL();
    return state;
}

TaskHandle_t xTaskGetCurrentTaskHandle(void) { return current(); }

TaskHandle_t xTaskGetIdleTaskHandle(void) { return gIdleTask; }

TaskHandle_t xTaskGetHandle(const char *pcNameToQuery)
{
    TaskHandle_t found = nullptr;
    vTaskSuspendAll();
    for (RtosTask *t = gAllTasks; t != nullptr && found == nullptr; t = t->allNext) {
        // Compares at most the size of the name buffer. gAllTasks holds the newest task first, so
        // among equal names the latest created wins.
        if (strncmp(t->name, pcNameToQuery, sizeof t->name) == 0) {
            found = t;
        }
    }
    (void)xTaskResumeAll();
    return found;
}

char *pcTaskGetName(TaskHandle_t xTaskToQuery)
{
    RtosTask *t = xTaskToQuery != nullptr ? xTaskToQuery : current();
    return t->name;
}

UBaseType_t uxTaskGetNumberOfTasks(void) { return gTaskCount; }

UBaseType_t uxTaskGetStackHighWaterMark(TaskHandle_t xTask)
{
    return port::stackHighWaterMark(xTask != nullptr ? xTask : current());
}

UBaseType_t uxTaskGetSystemState(TaskStatus_t *pxTaskStatusArray, UBaseType_t uxArraySize, uint32_t *pulTotalRunTime)
{
    UBaseType_t n = 0;
    vTaskSuspendAll();
    // An array too small for all tasks gets nothing, and 0 is returned.
    if (uxArraySize >= gTaskCount) {
        for (RtosTask *t = gAllTasks; t != nullptr; t = t->allNext, ++n) {
            TaskStatus_t &s = pxTaskStatusArray[n];
            s.xHandle = t;
            s.pcTaskName = t->name;
            s.xTaskNumber = t->number;
            s.eCurrentState = eTaskGetState(t);
            s.uxCurrentPriority = t->priority;
            s.uxBasePriority = t->basePriority;
            s.ulRunTimeCounter = t->runTime;
            s.pxStackBase = t->stack;
            s.usStackHighWaterMark = port::stackHighWaterMark(t);
        }
        if (pulTotalRunTime != nullptr) {
            *pulTotalRunTime = portGET_RUN_TIME_COUNTER_VALUE();
        }
    }
    (void)xTaskResumeAll();
    return n;
}

uint32_t ulTaskGetIdleRunTimeCounter(void) { return gIdleTask != nullptr ? gIdleTask->runTime : 0u; }

void vTaskStartScheduler(void)
{
    StaticTask_t *tcb = nullptr;
    StackType_t *stack = nullptr;
    uint32_t depth = 0;
    vApplicationGetIdleTaskMemory(&tcb, &stack, &depth);
    // The idle task must exist before the scheduler starts; if it or the timer task can't be
    // created, this returns and nothing runs.
    gIdleTask = xTaskCreateStatic(idleTask, configIDLE_TASK_NAME, depth, nullptr, tskIDLE_PRIORITY, stack, tcb);
    if (gIdleTask == nullptr || xTimerCreateTimerTask() != pdPASS) {
        return;
    }
    portDISABLE_INTERRUPTS();  // the first task's start opens them
    gTickCount = 0;
    gSchedulerRunning = true;
    // Overrides whatever addNewTask picked, starting with the head of the highest ready list.
    pxCurrentTCB = gReady[topReadyPriority()];
    portCONFIGURE_TIMER_FOR_RUN_TIME_STATS();
    gLastSwitchTime = portGET_RUN_TIME_COUNTER_VALUE();
#if portHAS_END_SCHEDULER
    // Returns 0 when first called and non-zero when schedulerEnded jumps back here.
    if (setjmp(gStartPoint) != 0) {
        return;  // vTaskEndScheduler
    }
#endif
    (void)xPortStartScheduler();
}

void vTaskEndScheduler(void)
{
    taskENTER_CRITICAL();
    gSchedulerRunning = false;
    taskEXIT_CRITICAL();
    port::endScheduler();
}

// Only increments, without a critical section: ticks and interrupts keep running, and only
// switches are deferred.
void vTaskSuspendAll(void) { gSchedulerSuspended = gSchedulerSuspended + 1u; }

BaseType_t xTaskResumeAll(void)
{
    BaseType_t yielded = pdFALSE;
    taskENTER_CRITICAL();
    configASSERT(gSchedulerSuspended != 0u);
    gSchedulerSuspended = gSchedulerSuspended - 1u;
    // Only the outermost resume, with a switch pending, pends it, and it returns pdTRUE then.
    if (gSchedulerSuspended == 0u && gSchedulerRunning && gYieldPending) {
        yielded = pdTRUE;
        vPortPendSwitch();
    }
    taskEXIT_CRITICAL();
    return yielded;
}

BaseType_t xTaskGetSchedulerState(void)
{
    if (!gSchedulerRunning) {
        return taskSCHEDULER_NOT_STARTED;
    }
    return gSchedulerSuspended != 0u ? taskSCHEDULER_SUSPENDED : taskSCHEDULER_RUNNING;
}

TickType_t xTaskGetTickCount(void) { return gTickCount; }

TickType_t xTaskGetTickCountFromISR(void) { return gTickCount; }

void vTaskStepTick(TickType_t xTicksToJump)
{
    taskENTER_CRITICAL();
    // Jumps ticks at once, for instance after a sleep. A needed switch is only marked pending, not
    // pended.
    if (advanceTicks(xTicksToJump)) {
        gYieldPending = true;
    }
    taskEXIT_CRITICAL();
}

eSleepModeStatus eTaskConfirmSleepModeStatus(void)
{
    if (gYieldPending || !onlyIdleReady()) {
        return eAbortSleep;
    }
    // With no delayed task, nothing needs a tick to wake, so the sleep may last indefinitely.
    return gDelayed == nullptr ? eNoTasksWaitingTimeout : eStandardSleep;
}

void vTaskSetTimeOutState(TimeOut_t *pxTimeOut)
{
    taskENTER_CRITICAL();
    vTaskInternalSetTimeOutState(pxTimeOut);
    taskEXIT_CRITICAL();
}

void vTaskInternalSetTimeOutState(TimeOut_t *pxTimeOut)
{
    // The overflow count is always 0. xTaskCheckForTimeOut relies on unsigned subtraction instead.
    pxTimeOut->xOverflowCount = 0;
    pxTimeOut->xTimeOnEntering = gTickCount;
}

BaseType_t xTaskCheckForTimeOut(TimeOut_t *pxTimeOut, TickType_t *pxTicksToWait)
{
    BaseType_t timedOut = pdFALSE;
    taskENTER_CRITICAL();
    // portMAX_DELAY never times out.
    if (*pxTicksToWait != portMAX_DELAY) {
        const TickType_t elapsed = gTickCount - pxTimeOut->xTimeOnEntering;
        // Entered at 100 to wait 50, with now 130: elapsed 30 leaves 20 to wait, and the entry
        // time becomes 130 for the next check.
        if (elapsed < *pxTicksToWait) {
            *pxTicksToWait -= elapsed;
            vTaskInternalSetTimeOutState(pxTimeOut);
        } else {
            *pxTicksToWait = 0;
            timedOut = pdTRUE;
        }
    }
    taskEXIT_CRITICAL();
    return timedOut;
}

BaseType_t xTaskIncrementTick(void)
{
    // Before the scheduler starts, ticks are neither counted nor acted on.
    if (!gSchedulerRunning) {
        return pdFALSE;
    }
    const uint32_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
    bool switchDue = advanceTicks(1u);
    const RtosTask *c = current();
    // Time slicing: if another task shares the running task's priority, each tick gives it a turn.
    if (configUSE_TIME_SLICING && c != nullptr && gReady[c->priority] != nullptr &&
        gReady[c->priority]->next != gReady[c->priority]) {
        switchDue = true;
    }
    if (gYieldPending) {
        switchDue = true;
    }
    // While the scheduler is suspended the tick still counts and wakes tasks, but the switch is
    // only recorded for xTaskResumeAll.
    if (gSchedulerSuspended != 0u) {
        gYieldPending = gYieldPending || switchDue;
        switchDue = false;
    }
    portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
    return switchDue ? pdTRUE : pdFALSE;
}

void vTaskSwitchContext(void)
{
    // A switch that arrives while the scheduler is suspended is recorded and left to
    // xTaskResumeAll.
    if (gSchedulerSuspended != 0u) {
        gYieldPending = true;
        return;
    }
    gYieldPending = false;
    RtosTask *c = current();
#if configGENERATE_RUN_TIME_STATS
    const uint32_t now = portGET_RUN_TIME_COUNTER_VALUE();
    if (c != nullptr) {
        // Unsigned difference, so the run-time counter may wrap between switches without harm.
        c->runTime += now - gLastSwitchTime;
    }
    gLastSwitchTime = now;
#endif
    // A task that has deleted itself is not checked for overflow.
    if (c != nullptr && c->list != kListDeleted && port::stackOverflowed(c, false)) {
        reportOverflow(c);
    }
    // The running task is the head of its ready list: a task of equal
    // priority goes next.
    const UBaseType_t top = topReadyPriority();
    RtosTask *next = gReady[top];
    // If the running task heads the top list, moving the head on puts it at the tail. If it is
    // alone there, next->next is itself and it keeps running.
    if (next == c) {
        next = next->next;
        gReady[top] = next;
    }
    pxCurrentTCB = next;
}

}  // extern "C"
