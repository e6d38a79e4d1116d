// The kernel's port to the Cortex-M4F core.
//
// A task's context lies on its own stack: the core stacks r0-r3, r12, lr,
// pc and xPSR (and s0-s15 with FPSCR when the task used the FPU) on
// exception entry; the pend-switch handler adds r4-r11, the exception
// return value and, for FPU users, s16-s31, and keeps the resulting stack
// pointer as the first word of the task record. Tasks run on the process
// stack; handlers on the main stack.
#include <string.h>

#include "kernel_private.h"

// The pend-switch handler masks with this value (written out in its code).
static_assert(configMAX_SYSCALL_INTERRUPT_PRIORITY == 0xE0u, "update xPortPendSVHandler");

namespace {

constexpr uint32_t kInitialXpsr = 0x01000000u;       // Thumb state
constexpr uint32_t kInitialExcReturn = 0xFFFFFFFDu;  // thread mode, process stack, no FPU frame
constexpr uint32_t kPattern = 0xA5A5A5A5u;
constexpr uint32_t kCheckedWords = 4u;  // the lowest 16 bytes of each stack

void taskReturned()
{
    // A task function must delete its task instead of returning.
    configASSERT(false);
}

uintptr_t stackPointer()
{
    uintptr_t sp;
    __asm volatile("mov %0, sp" : "=r"(sp));
    return sp;
}

}  // namespace

void port::initTaskContext(RtosTask *task, TaskFunction_t code, void *parameter)
{
    memset(task->stack, 0xA5, task->stackDepth * sizeof(StackType_t));
    StackType_t *sp = task->stack + task->stackDepth;
    sp = reinterpret_cast<StackType_t *>(reinterpret_cast<uintptr_t>(sp) & ~uintptr_t{7});
    *--sp = kInitialXpsr;
    *--sp = reinterpret_cast<uintptr_t>(code) & ~uintptr_t{1};  // pc
    *--sp = reinterpret_cast<uintptr_t>(&taskReturned);         // lr
    sp -= 4;                                                    // r12, r3, r2, r1
    *--sp = reinterpret_cast<uintptr_t>(parameter);             // r0
    *--sp = kInitialExcReturn;
    sp -= 8;  // r11 to r4
    task->context = sp;
}

bool port::stackOverflowed(const RtosTask *task, bool inTask)
{
    const StackType_t *base = task->stack;
    for (uint32_t i = 0; i < kCheckedWords; ++i) {
        if (base[i] != kPattern) {
            return true;
        }
    }
    const uintptr_t sp = inTask ? stackPointer() : reinterpret_cast<uintptr_t>(task->context);
    return sp <= reinterpret_cast<uintptr_t>(base + kCheckedWords);
}

UBaseType_t port::stackHighWaterMark(const RtosTask *task)
{
    UBaseType_t n = 0;
    while (n < task->stackDepth && task->stack[n] == kPattern) {
        ++n;
    }
    return n;
}

void port::releaseTaskContext(RtosTask *) {}

void port::idleWait() {}

[[noreturn]] void port::endScheduler()
{
    // The device has nowhere to return to.
    configASSERT(false);
    for (;;) {
    }
}

extern "C" {

void vPortAssertFailed(const char *, int)
{
    (void)ulPortRaiseBASEPRI();
    volatile uint32_t loop = 1u;
    while (loop != 0u) {
    }
}

// Resets the main stack to its top (the vector table's word 0), opens
// interrupts and starts the selected task through the service call.
__attribute__((naked)) void vPortStartFirstTask(void)
{
    __asm volatile(
        "  ldr r0, =0xE000ED08\n"
        "  ldr r0, [r0]\n"
        "  ldr r0, [r0]\n"
        "  msr msp, r0\n"
        "  mov r0, #0\n"
        "  msr control, r0\n"
        "  cpsie i\n"
        "  cpsie f\n"
        "  dsb\n"
        "  isb\n"
        "  svc 0\n"
        "  nop\n"
        "  .ltorg\n");
}

__attribute__((naked)) void vPortSVCHandler(void)
{
    __asm volatile(
        "  ldr r3, =pxCurrentTCB\n"
        "  ldr r1, [r3]\n"
        "  ldr r0, [r1]\n"
        "  ldmia r0!, {r4-r11, r14}\n"
        "  msr psp, r0\n"
        "  isb\n"
        "  mov r0, #0\n"
        "  msr basepri, r0\n"
        "  bx r14\n"
        "  .ltorg\n");
}

__attribute__((naked)) void xPortPendSVHandler(void)
{
    __asm volatile(
        "  mrs r0, psp\n"
        "  isb\n"
        "  ldr r3, =pxCurrentTCB\n"
        "  ldr r2, [r3]\n"
        "  tst r14, #0x10\n"
        "  it eq\n"
        "  vstmdbeq r0!, {s16-s31}\n"
        "  stmdb r0!, {r4-r11, r14}\n"
        "  str r0, [r2]\n"
        "  stmdb sp!, {r0, r3}\n"
        "  mov r0, #0xE0\n"
        "  msr basepri, r0\n"
        "  dsb\n"
        "  isb\n"
        "  bl vTaskSwitchContext\n"
        "  mov r0, #0\n"
        "  msr basepri, r0\n"
        "  ldmia sp!, {r0, r3}\n"
        "  ldr r1, [r3]\n"
        "  ldr r0, [r1]\n"
        "  ldmia r0!, {r4-r11, r14}\n"
        "  tst r14, #0x10\n"
        "  it eq\n"
        "  vldmiaeq r0!, {s16-s31}\n"
        "  msr psp, r0\n"
        "  isb\n"
        "  bx r14\n"
        "  .ltorg\n");
}

}  // extern "C"
