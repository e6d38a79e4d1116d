// RTOS tasks: the kernel's static tasks inside the caller's object, on the
// caller's stack.
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/TaskP.h>

#include "FreeRTOS.h"
#include "cpu_m4.h"
#include "hw_access.h"
#include "task.h"

namespace {

// Layout over the caller's TaskP_Object. After creation only the handle is read, by destruct.
struct TaskP_Struct {
    StaticTask_t taskObj;
    TaskHandle_t taskHndl;
};
static_assert(sizeof(TaskP_Struct) <= sizeof(TaskP_Object), "TaskP_Object too small");
// Priorities pass straight to the kernel, and the clamp in TaskP_construct keeps them below
// configMAX_PRIORITIES.
static_assert(TaskP_PRIORITY_HIGHEST == configMAX_PRIORITIES - 1u, "TaskP priorities are the kernel's");

constexpr uint32_t kScbIcsr = 0xE000ED04u;
// PENDSVSET, bit 28 of ICSR: pends the port's context-switch exception.
constexpr uint32_t kIcsrPendSvSet = 0x10000000u;

inline TaskP_Struct *toStruct(TaskP_Object *obj) { return reinterpret_cast<TaskP_Struct *>(obj); }

}  // namespace

extern "C" {

void TaskP_Params_init(TaskP_Params *params)
{
    // The cast matches the non-const field. The kernel copies the name into the task's control
    // block.
    params->name = const_cast<char *>("Task (DPL)");
    // Zero size and null stack or taskMain fail the asserts in TaskP_construct, so callers must
    // set them.
    params->stackSize = 0u;
    params->stack = nullptr;
    params->priority = 7u;
    params->args = nullptr;
    params->taskMain = nullptr;
}

int32_t TaskP_construct(TaskP_Object *taskObj, TaskP_Params *params)
{
    DebugP_assert(params != NULL);
    DebugP_assert(taskObj != NULL);
    DebugP_assert(params->stackSize >= TaskP_STACK_SIZE_MIN);
    // Stack size is in bytes and must be a multiple of 4. The stack base must be word-aligned.
    DebugP_assert((params->stackSize & 0x3U) == 0U);
    DebugP_assert(params->stack != NULL);
    DebugP_assert((reinterpret_cast<uintptr_t>(params->stack) & 0x3U) == 0U);
    DebugP_assert(params->taskMain != NULL);

    // Out-of-range priorities are clamped, and the clamped value is written back into the caller's
    // params.
    if (params->priority > TaskP_PRIORITY_HIGHEST) {
        params->priority = TaskP_PRIORITY_HIGHEST;
    }
    TaskP_Struct *t = toStruct(taskObj);
    // Bytes become StackType_t words: 4096 bytes with 4-byte stack words give a depth of 1024.
    t->taskHndl = xTaskCreateStatic(params->taskMain, params->name, params->stackSize / sizeof(StackType_t),
                                    params->args, params->priority, reinterpret_cast<StackType_t *>(params->stack),
                                    &t->taskObj);
    return (t->taskHndl != nullptr) ? SystemP_SUCCESS : SystemP_FAILED;
}

void TaskP_destruct(TaskP_Object *obj)
{
    if (obj != nullptr) {
        TaskP_Struct *t = toStruct(obj);
        if (t->taskHndl != nullptr) {
            vTaskDelete(t->taskHndl);
            // Nulled so that a second destruct does nothing.
            t->taskHndl = nullptr;
        }
    }
}

// A null handle deletes the calling task.
void TaskP_exit(void) { vTaskDelete(nullptr); }

void TaskP_yield(void)
{
    HW_WR_REG32_RAW(kScbIcsr, kIcsrPendSvSet);
    // The barriers make the pend take effect before the next instruction, so the switch happens
    // here when priority allows.
    Cpu_dsb();
    Cpu_isb();
}

}  // extern "C"
