/*
 * The kit's RTOS kernel: common definitions. Include this first, then the
 * headers of the objects used (task.h, queue.h, semphr.h, event_groups.h,
 * timers.h).
 *
 * Static object types (StaticTask_t, ...) are opaque records of the
 * kernel's object sizes; create objects in them with the ...CreateStatic
 * calls.
 */
#ifndef INC_FREERTOS_H
#define INC_FREERTOS_H

#include <stddef.h>
#include <stdint.h>

#include "FreeRTOSConfig.h"
#include "portmacro.h"

#ifdef __cplusplus
extern "C" {
#endif

#define pdFALSE ((BaseType_t)0)
#define pdTRUE ((BaseType_t)1)
#define pdPASS (pdTRUE)
#define pdFAIL (pdFALSE)
#define errQUEUE_EMPTY ((BaseType_t)0)
#define errQUEUE_FULL ((BaseType_t)0)
#define errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY ((BaseType_t)-1)
#define errQUEUE_BLOCKED ((BaseType_t)-4)
#define errQUEUE_YIELD ((BaseType_t)-5)

#define pdMS_TO_TICKS(xTimeInMs) \
    ((TickType_t)(((uint64_t)(xTimeInMs) * (uint64_t)configTICK_RATE_HZ) / (uint64_t)1000U))
#define pdTICKS_TO_MS(xTicks) ((TickType_t)(((uint64_t)(xTicks) * (uint64_t)1000U) / (uint64_t)configTICK_RATE_HZ))

#define configSTACK_DEPTH_TYPE uint32_t

/* Object handles. */
typedef struct RtosTask *TaskHandle_t;
typedef struct RtosQueue *QueueHandle_t;
typedef struct RtosEventGroup *EventGroupHandle_t;
typedef struct RtosTimer *TimerHandle_t;

typedef void (*TaskFunction_t)(void *pvParameters);

/* Storage of a task (the task record). */
typedef struct xSTATIC_TCB {
    PortTaskContext_t xDummy0;
    void *pvDummy1[7];
    uint32_t ulDummy2[4];
    uint8_t ucDummy3[4];
    uint16_t usDummy4[2];
    char cDummy5[configMAX_TASK_NAME_LEN];
#if defined(KIT_SIM)
    void *pvDummy6[2];
#endif
} StaticTask_t;

/* Storage of a queue, semaphore or mutex. */
typedef struct xSTATIC_QUEUE {
    void *pvDummy1[4];
    uint32_t ulDummy2[6];
    uint8_t ucDummy3[4];
} StaticQueue_t;
typedef StaticQueue_t StaticSemaphore_t;

/* Storage of an event group. */
typedef struct xSTATIC_EVENT_GROUP {
    void *pvDummy1[1];
    uint32_t ulDummy2[1];
    uint8_t ucDummy3[4];
} StaticEventGroup_t;

/* Storage of a software timer. */
typedef struct xSTATIC_TIMER {
    void *pvDummy1[4];
    uint32_t ulDummy2[2];
} StaticTimer_t;

/* Memory of dynamically created objects (the C runtime's heap, with the
 * scheduler suspended). */
void *pvPortMalloc(size_t xSize);
void vPortFree(void *pv);

/* Hooks the program supplies. */
void vApplicationGetIdleTaskMemory(StaticTask_t **ppxIdleTaskTCBBuffer, StackType_t **ppxIdleTaskStackBuffer,
                                   uint32_t *pulIdleTaskStackSize);
void vApplicationGetTimerTaskMemory(StaticTask_t **ppxTimerTaskTCBBuffer, StackType_t **ppxTimerTaskStackBuffer,
                                    uint32_t *pulTimerTaskStackSize);
void vApplicationStackOverflowHook(TaskHandle_t xTask, char *pcTaskName);
void vPortConfigTimerForRunTimeStats(void);
uint32_t uiPortGetRunTimeCounterValue(void);
#if configUSE_IDLE_HOOK
void vApplicationIdleHook(void);
#endif
#if configUSE_TICKLESS_IDLE
void vPortSuppressTicksAndSleep(TickType_t xExpectedIdleTime);
#define portSUPPRESS_TICKS_AND_SLEEP(xExpectedIdleTime) vPortSuppressTicksAndSleep(xExpectedIdleTime)
#endif

#ifdef __cplusplus
}
#endif

#endif /* INC_FREERTOS_H */
