// The kernel's port to the simulated core.
//
// Each task runs on a host stack of its own (a context of the simulated
// core); the task record keeps only the context's number and the lowest
// address of the task's stack budget. Contexts change in the simulated
// pend-switch handler, which always runs from thread mode at the lowest
// priority: a task is suspended inside it and resumes there, as on the
// device.
//
// Host code needs more stack than the device's: a task may use its budget,
// kStackScale times its stack size plus kSimAllowance for the simulator's
// own frames (exceptions taken on the task's stack, models' events). The
// overflow check watches the budget: the 16 bytes below it (filled with
// the pattern at creation) and, in the task itself, its stack pointer.
#include <stdio.h>
#include <string.h>

#include "cpu_m4.h"
#include "kernel_private.h"
#include "simcpu.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kStackScale = 8u;
constexpr uint32_t kSimAllowance = 96u * 1024u;
constexpr uint32_t kHeadroom = 128u * 1024u;  // below the budget, where an overflow lands
#else
constexpr uint32_t kStackScale = 4u;
constexpr uint32_t kSimAllowance = 32u * 1024u;
constexpr uint32_t kHeadroom = 64u * 1024u;
#endif
constexpr uint32_t kPattern = 0xA5A5A5A5u;
constexpr uint32_t kCheckedBytes = 16u;
constexpr uint32_t kTopPage = 4096u;  // left alone: the host context's start-up frame

volatile bool gStarting;  // the next switch starts the first task (the kernel chose it)
volatile bool gEnding;    // the next switch returns to the main context

uint32_t budget(const RtosTask *task) { return task->stackDepth * sizeof(StackType_t) * kStackScale + kSimAllowance; }

const uint32_t *words(uint32_t address) { return reinterpret_cast<const uint32_t *>(static_cast<uintptr_t>(address)); }

void runTask(void *arg)
{
    const RtosTask *task = static_cast<const RtosTask *>(arg);
    task->code(task->parameter);
    // A task function must delete its task instead of returning.
    configASSERT(false);
}

}  // namespace

void port::initTaskContext(RtosTask *task, TaskFunction_t code, void *parameter)
{
    task->code = code;
    task->parameter = parameter;
    const uint32_t size = budget(task) + kHeadroom;
    const uint32_t context = simcpu_contextCreate(runTask, task, size);
    configASSERT(context != 0u);  // the simulator's stack area is full
    const uint32_t top = simcpu_contextStackTop(context);
    const uint32_t low = top - simcpu_contextStackSize(context);
    memset(reinterpret_cast<void *>(static_cast<uintptr_t>(low)), 0xA5, top - kTopPage - low);
    task->context.ulContext = context;
    task->context.ulStackLimit = top - budget(task);
}

__attribute__((no_sanitize_address)) bool port::stackOverflowed(const RtosTask *task, bool inTask)
{
    const uint32_t limit = task->context.ulStackLimit;
    const uint32_t *guard = words(limit - kCheckedBytes);
    for (uint32_t i = 0; i < kCheckedBytes / 4u; ++i) {
        if (guard[i] != kPattern) {
            return true;
        }
    }
    return inTask && reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < limit;
}

__attribute__((no_sanitize_address)) UBaseType_t port::stackHighWaterMark(const RtosTask *task)
{
    const uint32_t context = task->context.ulContext;
    const uint32_t top = simcpu_contextStackTop(context);
    uint32_t untouched = top - simcpu_contextStackSize(context);
    while (untouched < top - kTopPage && *words(untouched) == kPattern) {
        untouched += 4u;
    }
    // The share of the budget never used, in words of the task's own stack.
    const uint32_t limit = task->context.ulStackLimit;
    const uint64_t unused = untouched > limit ? untouched - limit : 0u;
    return static_cast<UBaseType_t>(unused * task->stackDepth / budget(task));
}

void port::releaseTaskContext(RtosTask *task) { simcpu_contextDelete(task->context.ulContext); }

void port::idleWait()
{
    // No other task is ready: only an interrupt can change that.
    Cpu_wfi();
}

[[noreturn]] void port::endScheduler()
{
    gEnding = true;
    vPortPendSwitch();
    for (;;) {
        Cpu_haltPoint(CPU_HALT_PARKED, "vTaskEndScheduler inside a critical section");
    }
}

extern "C" {

void vPortAssertFailed(const char *file, int line)
{
    (void)ulPortRaiseBASEPRI();
    const char *name = strrchr(file, '/');
    static char text[128];
    (void)snprintf(text, sizeof text, "kernel check failed (%s:%d)", name != nullptr ? name + 1 : file, line);
    volatile uint32_t loop = 1u;
    while (loop != 0u) {
        Cpu_haltPoint(CPU_HALT_ASSERT, text);
    }
}

// Runs the task the kernel selected: the pend-switch handler moves from the
// main context to it. The main context resumes here when a task ends the
// scheduler.
void vPortStartFirstTask(void)
{
    gStarting = true;
    vPortPendSwitch();
    Cpu_setBasepri(0u);
    if (gEnding) {
        gEnding = false;
        kernel::schedulerEnded();
    }
    configASSERT(false);  // the first task did not start (the pend-switch priority is not the lowest?)
}

void vPortSVCHandler(void)
{
    volatile uint32_t loop = 1u;
    while (loop != 0u) {
        Cpu_haltPoint(CPU_HALT_FAULT, "service call (the simulated core starts tasks in the pend-switch handler)");
    }
}

void xPortPendSVHandler(void)
{
    uint32_t to;
    Cpu_setBasepri(configMAX_SYSCALL_INTERRUPT_PRIORITY);
    if (gEnding) {
        to = SIMCPU_MAIN_CONTEXT;
    } else {
        if (gStarting) {
            gStarting = false;
        } else {
            vTaskSwitchContext();
        }
        to = pxCurrentTCB->context.ulContext;
    }
    Cpu_setBasepri(0u);
    simcpu_contextSwitch(to);
}

}  // extern "C"
