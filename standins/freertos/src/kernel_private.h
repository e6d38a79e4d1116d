// Internals shared by the kernel's modules and its two ports.
#pragma once

#include "FreeRTOS.h"
#include "task.h"

struct RtosTask;

// Tasks waiting on an object, most urgent first (first come first served
// among equals), linked through their waitNext/waitPrev.
struct WaitList {
    RtosTask *head;
};

// Where a task is kept for scheduling. A blocked task is kDelayed (waiting
// with a time limit) or kNone (without); it is also on an object's wait
// list while it waits for that object.
enum : uint8_t { kListNone = 0, kListReady, kListDelayed, kListSuspended, kListDeleted };

// Task flags.
constexpr uint8_t kTaskDynamic = 0x01u;       // record and stack come from the heap
constexpr uint8_t kTaskOverflowSeen = 0x02u;  // the overflow hook has been called

// The task record. On the device the first member must be the saved stack
// pointer (the context switch stores it there).
struct RtosTask {
    PortTaskContext_t context;
    RtosTask *next;  // ready list (circular), delayed list, or the deleted list
    RtosTask *prev;
    RtosTask *waitNext;
    RtosTask *waitPrev;
    WaitList *waitList;  // the object wait list the task is on, if any
    RtosTask *allNext;   // every task, newest first
    StackType_t *stack;  // lowest address of the task's stack
    uint32_t stackDepth;  // words
    TickType_t delay;     // delayed list: ticks after the entry before it
    uint32_t runTime;     // run-time counter units spent running
    uint32_t eventBits;   // event-group wait: the request, then the result
    uint8_t priority;
    uint8_t basePriority;  // priority without inheritance
    uint8_t list;
    uint8_t flags;
    uint16_t mutexesHeld;
    uint16_t number;
    char name[configMAX_TASK_NAME_LEN];
#if defined(KIT_SIM)
    TaskFunction_t code;  // the task function, called at the first switch to the task
    void *parameter;
#endif
};
static_assert(sizeof(RtosTask) == sizeof(StaticTask_t), "StaticTask_t does not match the task record");
static_assert(alignof(RtosTask) == alignof(StaticTask_t), "StaticTask_t does not match the task record");

extern "C" RtosTask *volatile pxCurrentTCB;
extern "C" void vPortPendSwitch(void);

namespace kernel {

inline RtosTask *current() { return pxCurrentTCB; }
bool schedulerRunning();

// Called inside a critical section.
// Makes a waiting task ready (off its wait list and the delayed list);
// true when it is more urgent than the running task.
bool wakeWaiter(RtosTask *task);
// Blocks the running task on `list` (may be nullptr) for `ticks`
// (portMAX_DELAY: without limit) and pends the switch, which happens when
// the critical section is left.
void blockCurrent(WaitList *list, TickType_t ticks);
// Pends a context switch if the scheduler runs.
void requestSwitch();
// Priority inheritance of mutexes.
void inheritPriority(RtosTask *holder);
bool disinheritPriority(RtosTask *holder);  // true when a switch is due
void disinheritAfterTimeout(RtosTask *holder, UBaseType_t highestWaiterPriority);
inline UBaseType_t highestWaiterPriority(const WaitList &list)
{
    return list.head != nullptr ? list.head->priority : tskIDLE_PRIORITY;
}

// Outside critical sections, in the running task: calls the overflow hook
// if its stack has overflowed.
void checkCurrentStack();

// Module state back to before the scheduler's start (after it has ended).
void resetTimers();
void resetRegistry();
// Called by the simulation port in the main context once the scheduler has
// ended: releases every task's context and returns from vTaskStartScheduler.
[[noreturn]] void schedulerEnded();

}  // namespace kernel

// What the kernel needs from its port.
namespace port {

// Prepares the task's stack (filled with the overflow pattern) and its
// first context: the task function with its parameter.
void initTaskContext(RtosTask *task, TaskFunction_t code, void *parameter);
// True when the task's stack has overflowed. `inTask`: called from the task
// itself in thread mode (its stack pointer can be checked too).
bool stackOverflowed(const RtosTask *task, bool inTask);
// Stack words the task has never used.
UBaseType_t stackHighWaterMark(const RtosTask *task);
// Releases what the port keeps for a deleted task (never the running one).
void releaseTaskContext(RtosTask *task);
// False when leaving the current critical section cannot switch tasks (it
// was entered with interrupts already masked).
bool switchPossibleAfterCritical();
// The idle task with nothing to do.
void idleWait();
// Switches back to the context that started the scheduler (simulation build).
[[noreturn]] void endScheduler();

}  // namespace port
