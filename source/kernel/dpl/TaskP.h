/*
 * Tasks of RTOS programs, created in caller memory with a caller-supplied
 * stack. Priorities run from 0 (lowest) to 15 (highest). A bare-metal
 * program has only TaskP_yield, which returns at once.
 */
#ifndef TASKP_H_
#define TASKP_H_

#include <stdint.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TaskP_OBJECT_SIZE_MAX (160U)
/** Smallest stack in bytes. */
#define TaskP_STACK_SIZE_MIN (128U)
#define TaskP_PRIORITY_LOWEST (0U)
#define TaskP_PRIORITY_HIGHEST (15U)

typedef void (*TaskP_FxnMain)(void *args);

typedef struct {
    char *name;             /**< task name; "Task (DPL)" by default */
    uint32_t stackSize;     /**< stack size in bytes: at least TaskP_STACK_SIZE_MIN, a multiple of 4 */
    uint8_t *stack;         /**< the caller's stack memory, 4-byte aligned */
    uint32_t priority;      /**< 0 (lowest) to 15 (highest); 7 by default */
    void *args;             /**< passed to taskMain */
    TaskP_FxnMain taskMain; /**< the task function */
} TaskP_Params;

typedef struct {
    SystemP_OpaqueWord rsv[SystemP_OPAQUE_WORDS(TaskP_OBJECT_SIZE_MAX)];
} TaskP_Object;

void TaskP_Params_init(TaskP_Params *params);
/** Creates the task, ready at once; a priority above 15 is lowered to 15 (in params too). */
int32_t TaskP_construct(TaskP_Object *obj, TaskP_Params *params);
void TaskP_destruct(TaskP_Object *obj);
/** Deletes the calling task. */
void TaskP_exit(void);
/** Lets other ready tasks of the same priority run. */
void TaskP_yield(void);

#ifdef __cplusplus
}
#endif

#endif /* TASKP_H_ */
