/*
 * Tasks and the scheduler of the kit's RTOS kernel.
 *
 * Priorities run from 0 (the idle task) to configMAX_PRIORITIES - 1. The
 * most urgent ready task runs; tasks of equal priority take turns each tick
 * and when one yields or blocks. Times are in ticks; portMAX_DELAY waits
 * without limit.
 */
#ifndef INC_TASK_H
#define INC_TASK_H

#ifndef INC_FREERTOS_H
#error "include FreeRTOS.h before task.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define tskIDLE_PRIORITY ((UBaseType_t)0U)

typedef enum { eRunning = 0, eReady, eBlocked, eSuspended, eDeleted, eInvalid } eTaskState;

typedef enum { eAbortSleep = 0, eStandardSleep, eNoTasksWaitingTimeout } eSleepModeStatus;

/* A timeout in progress (vTaskSetTimeOutState, xTaskCheckForTimeOut). */
typedef struct xTIME_OUT {
    BaseType_t xOverflowCount;
    TickType_t xTimeOnEntering;
} TimeOut_t;

/* One task's state (uxTaskGetSystemState). */
typedef struct xTASK_STATUS {
    TaskHandle_t xHandle;
    const char *pcTaskName;
    UBaseType_t xTaskNumber;
    eTaskState eCurrentState;
    UBaseType_t uxCurrentPriority;
    UBaseType_t uxBasePriority;
    uint32_t ulRunTimeCounter;
    StackType_t *pxStackBase;
    configSTACK_DEPTH_TYPE usStackHighWaterMark;
} TaskStatus_t;

#define taskSCHEDULER_SUSPENDED ((BaseType_t)0)
#define taskSCHEDULER_NOT_STARTED ((BaseType_t)1)
#define taskSCHEDULER_RUNNING ((BaseType_t)2)

#define taskYIELD() portYIELD()
#define taskENTER_CRITICAL() portENTER_CRITICAL()
#define taskEXIT_CRITICAL() portEXIT_CRITICAL()
#define taskENTER_CRITICAL_FROM_ISR() portSET_INTERRUPT_MASK_FROM_ISR()
#define taskEXIT_CRITICAL_FROM_ISR(x) portCLEAR_INTERRUPT_MASK_FROM_ISR(x)
#define taskDISABLE_INTERRUPTS() portDISABLE_INTERRUPTS()
#define taskENABLE_INTERRUPTS() portENABLE_INTERRUPTS()

/* Creation and deletion. A task is ready at once; after the scheduler has
 * started it preempts the caller if it is more urgent. Static creation
 * returns NULL when a buffer is NULL; dynamic creation returns
 * errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY when memory runs out. Priorities
 * above the highest are lowered to it. */
TaskHandle_t xTaskCreateStatic(TaskFunction_t pxTaskCode, const char *pcName, uint32_t ulStackDepth,
                               void *pvParameters, UBaseType_t uxPriority, StackType_t *puxStackBuffer,
                               StaticTask_t *pxTaskBuffer);
BaseType_t xTaskCreate(TaskFunction_t pxTaskCode, const char *pcName, configSTACK_DEPTH_TYPE usStackDepth,
                       void *pvParameters, UBaseType_t uxPriority, TaskHandle_t *pxCreatedTask);
/* NULL deletes the calling task (it never returns). */
void vTaskDelete(TaskHandle_t xTaskToDelete);

/* Delays. vTaskDelay(n) returns when the tick count has advanced by n (0
 * yields); xTaskDelayUntil wakes at *pxPreviousWakeTime + xTimeIncrement and
 * advances *pxPreviousWakeTime, returning pdFALSE if that time had passed. */
void vTaskDelay(TickType_t xTicksToDelay);
BaseType_t xTaskDelayUntil(TickType_t *pxPreviousWakeTime, TickType_t xTimeIncrement);
#define vTaskDelayUntil(pxPreviousWakeTime, xTimeIncrement) \
    ((void)xTaskDelayUntil((pxPreviousWakeTime), (xTimeIncrement)))

/* Priorities, suspension, state. */
UBaseType_t uxTaskPriorityGet(TaskHandle_t xTask);
UBaseType_t uxTaskPriorityGetFromISR(TaskHandle_t xTask);
void vTaskPrioritySet(TaskHandle_t xTask, UBaseType_t uxNewPriority);
void vTaskSuspend(TaskHandle_t xTaskToSuspend);
void vTaskResume(TaskHandle_t xTaskToResume);
BaseType_t xTaskResumeFromISR(TaskHandle_t xTaskToResume);
eTaskState eTaskGetState(TaskHandle_t xTask);
TaskHandle_t xTaskGetCurrentTaskHandle(void);
TaskHandle_t xTaskGetIdleTaskHandle(void);
TaskHandle_t xTaskGetHandle(const char *pcNameToQuery);
char *pcTaskGetName(TaskHandle_t xTaskToQuery);
UBaseType_t uxTaskGetNumberOfTasks(void);
UBaseType_t uxTaskGetStackHighWaterMark(TaskHandle_t xTask);
UBaseType_t uxTaskGetSystemState(TaskStatus_t *pxTaskStatusArray, UBaseType_t uxArraySize,
                                 uint32_t *pulTotalRunTime);
uint32_t ulTaskGetIdleRunTimeCounter(void);

/* The scheduler. vTaskStartScheduler creates the idle task ("IDLE",
 * priority 0) and the timer task ("Tmr Svc") with the memory the program's
 * hooks give, then calls xPortStartScheduler; it returns only if that
 * returns (in the simulation build: after vTaskEndScheduler). */
void vTaskStartScheduler(void);
void vTaskEndScheduler(void);
/* Suspending the scheduler stops task switches (interrupts keep running and
 * the tick keeps counting); the calls nest. xTaskResumeAll returns pdTRUE
 * if it switched to another task. A task must not block meanwhile. */
void vTaskSuspendAll(void);
BaseType_t xTaskResumeAll(void);
BaseType_t xTaskGetSchedulerState(void);

/* Time. */
TickType_t xTaskGetTickCount(void);
TickType_t xTaskGetTickCountFromISR(void);
/* Advances the tick count by xTicksToJump after tickless idle; tasks whose
 * time has come become ready. */
void vTaskStepTick(TickType_t xTicksToJump);
eSleepModeStatus eTaskConfirmSleepModeStatus(void);

/* Timeouts of waits built from several kernel calls. */
void vTaskSetTimeOutState(TimeOut_t *pxTimeOut);
void vTaskInternalSetTimeOutState(TimeOut_t *pxTimeOut);
BaseType_t xTaskCheckForTimeOut(TimeOut_t *pxTimeOut, TickType_t *pxTicksToWait);

/* For the port: the tick (at the interrupt ceiling; pdTRUE when a switch is
 * due) and the selection of the next task (in the pend-switch handler). */
BaseType_t xTaskIncrementTick(void);
void vTaskSwitchContext(void);

#ifdef __cplusplus
}
#endif

#endif /* INC_TASK_H */
