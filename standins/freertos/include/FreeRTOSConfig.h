/*
 * Settings of the kit's RTOS kernel.
 *
 * The kernel is built once for all programs with these settings. They follow
 * what the porting layer relies on (1000 Hz tick, 16 priorities, interrupt
 * ceiling at priority 7, static allocation, software timers in a timer task
 * at priority 15, stack-overflow checking, run-time statistics) and fix the
 * points it leaves open.
 */
#ifndef FREERTOS_CONFIG_H_
#define FREERTOS_CONFIG_H_

/* Core clock and tick. The tick itself comes from the porting layer's
 * SysTick routine (the kernel's port never programs SysTick). */
#define configCPU_CLOCK_HZ (160000000U)
#define configTICK_RATE_HZ (1000U)

/* Priorities 0 (idle, lowest) to 15 (highest). */
#define configMAX_PRIORITIES (16U)

/* Preemption: a task made ready with a priority above the running task's
 * runs at once. Time slicing: tasks of equal priority share the processor
 * in turns of one tick (the main task and the timer task, both at 15,
 * alternate while both are ready). */
#define configUSE_PREEMPTION 1
#define configUSE_TIME_SLICING 1
/* The idle task gives way at once to other ready tasks of priority 0. */
#define configIDLE_SHOULD_YIELD 1

/* Task names hold up to 31 characters (the record keeps 32 bytes with the
 * terminator); longer names are cut. */
#define configMAX_TASK_NAME_LEN (32U)

/* Stacks in 32-bit words. */
#define configMINIMAL_STACK_SIZE (128U)

/* Interrupt ceiling: kernel calls from interrupt routines are allowed at
 * priority 7 only, the priority byte 0xE0, the same mask as the porting
 * layer's critical section. The pend-switch and tick exceptions run at 7. */
#define configKERNEL_INTERRUPT_PRIORITY (0xE0U)
#define configMAX_SYSCALL_INTERRUPT_PRIORITY (0xE0U)

/* Objects: static creation everywhere; dynamic creation (tasks, queues,
 * semaphores, event groups, timers) allocates from the C runtime's heap
 * with the scheduler suspended. */
#define configSUPPORT_STATIC_ALLOCATION 1
#define configSUPPORT_DYNAMIC_ALLOCATION 1
#define configUSE_MUTEXES 1
#define configUSE_RECURSIVE_MUTEXES 1
#define configUSE_COUNTING_SEMAPHORES 1

/* Mutexes hand their holder the priority of the most urgent waiter; the
 * holder gets its own priority back when it holds no mutex any more (or,
 * after a waiter gave up, the most urgent remaining waiter's). */
#define configUSE_PRIORITY_INHERITANCE 1

/* Queue registry: up to 32 named queues, semaphores and mutexes; further
 * names are not recorded (the objects work all the same). Deleting an
 * object removes its name. */
#define configQUEUE_REGISTRY_SIZE (32U)

/* Software timers: the timer task "Tmr Svc" at priority 15 with a stack of
 * 256 words (from vApplicationGetTimerTaskMemory) and a command queue of 16
 * entries. The queue carries timer commands and the functions that
 * interrupt routines defer to the timer task (event-group set and clear).
 * Timer periods run from 1 to 0x3FFFFFFF ticks (about 12 days). */
#define configUSE_TIMERS 1
#define configTIMER_TASK_PRIORITY (15U)
#define configTIMER_QUEUE_LENGTH (16U)
#define configTIMER_TASK_STACK_DEPTH (256U)
#define configTIMER_SERVICE_TASK_NAME "Tmr Svc"
#define configIDLE_TASK_NAME "IDLE"

/* Stack overflow: each task's stack is filled with 0xA5 at creation. A task
 * has overflowed when the lowest 16 bytes of its stack have changed or its
 * stack pointer lies below its stack. Checked when the task is switched out
 * and, in the task itself (where logging works), whenever it is about to
 * block, delay or yield; vApplicationStackOverflowHook is called once.
 * In the simulation build a task runs on a host stack of its own; there the
 * check watches a budget of that stack: 4 times the task's stack size (8
 * times with AddressSanitizer) plus 32 KiB (96 KiB) for the simulator's own
 * frames. */
#define configCHECK_FOR_STACK_OVERFLOW 2

/* Run-time statistics in the units of uiPortGetRunTimeCounterValue. */
#define configGENERATE_RUN_TIME_STATS 1
#define configUSE_TRACE_FACILITY 1
#define configUSE_STATS_FORMATTING_FUNCTIONS 0

/* Hooks: no idle or tick hook. Tickless idle is switched on together with
 * its power policy; it then starts when at least 2 ticks of idle time lie
 * ahead. In the simulation build the idle task waits for an interrupt when
 * no other task is ready, which changes nothing for any task. */
#define configUSE_IDLE_HOOK 0
#define configUSE_TICK_HOOK 0
#define configUSE_TICKLESS_IDLE 1
#define configEXPECTED_IDLE_TIME_BEFORE_SLEEP (2U)
#define configUSE_MALLOC_FAILED_HOOK 0
#define configUSE_TASK_NOTIFICATIONS 0
#define configUSE_QUEUE_SETS 0
#define configUSE_CO_ROUTINES 0

/* Optional calls that this kernel offers. */
#define INCLUDE_vTaskPrioritySet 1
#define INCLUDE_uxTaskPriorityGet 1
#define INCLUDE_vTaskDelete 1
#define INCLUDE_vTaskSuspend 1
#define INCLUDE_xTaskResumeFromISR 1
#define INCLUDE_vTaskDelayUntil 1
#define INCLUDE_xTaskDelayUntil 1
#define INCLUDE_vTaskDelay 1
#define INCLUDE_xTaskGetSchedulerState 1
#define INCLUDE_xTaskGetCurrentTaskHandle 1
#define INCLUDE_uxTaskGetStackHighWaterMark 1
#define INCLUDE_xTaskGetIdleTaskHandle 1
#define INCLUDE_eTaskGetState 1
#define INCLUDE_xTimerPendFunctionCall 1

/* The kernel's own checks (argument and state errors that are programming
 * errors) stop the program as the porting layer's silent assertion does:
 * interrupts of priority 7 masked, spinning. */
#ifdef __cplusplus
extern "C" {
#endif
void vPortAssertFailed(const char *file, int line);
#ifdef __cplusplus
}
#endif
#define configASSERT(x)                          \
    do {                                         \
        if (!(x)) {                              \
            vPortAssertFailed(__FILE__, __LINE__); \
        }                                        \
    } while (0)

/* Run-time statistics counter: supplied by the program (the porting layer). */
#define portCONFIGURE_TIMER_FOR_RUN_TIME_STATS() vPortConfigTimerForRunTimeStats()
#define portGET_RUN_TIME_COUNTER_VALUE() uiPortGetRunTimeCounterValue()

#endif /* FREERTOS_CONFIG_H_ */
