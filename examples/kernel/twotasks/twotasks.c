/*
 * Two tasks on the RTOS: "low" (priority 2) raises a device interrupt by
 * software three times; the interrupt routine posts a semaphore that "high"
 * (priority 5) waits on, so "high" runs as soon as the routine ends, before
 * "low" goes on. Ends with a verdict.
 */
#include <stdint.h>
#include <stdlib.h>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/TaskP.h>

#include "FreeRTOS.h"
#include "task.h"

#define DEMO_INT_NUM (20U + 16U)
#define ROUNDS (3U)

static SemaphoreP_Object gWake;
static HwiP_Object gHwi;
static TaskP_Object gHighTask;
static TaskP_Object gLowTask;
static uint8_t gHighStack[4096] __attribute__((aligned(8)));
static uint8_t gLowStack[4096] __attribute__((aligned(8)));
static volatile uint32_t gHighRuns;

static void demoIsr(void *args)
{
    (void)args;
    SemaphoreP_post(&gWake);
}

static void highMain(void *args)
{
    (void)args;
    for (;;) {
        (void)SemaphoreP_pend(&gWake, SystemP_WAIT_FOREVER_TICKS);
        gHighRuns++;
        DebugP_log("high: woken by the interrupt (round %u)\r\n", (unsigned)gHighRuns);
    }
}

static void lowMain(void *args)
{
    uint32_t round;
    uint32_t inOrder = 0U;
    (void)args;
    for (round = 1U; round <= ROUNDS; round++) {
        DebugP_log("low: raising interrupt %u (round %u)\r\n", (unsigned)DEMO_INT_NUM, (unsigned)round);
        HwiP_post(DEMO_INT_NUM);
        /* "high" has run already: it is more urgent. */
        if (gHighRuns == round) {
            inOrder++;
        }
        ClockP_usleep(2000U);
    }
    DebugP_log("twotasks: the interrupt woke the higher-priority task %u of %u times before the lower one went on\r\n",
               (unsigned)inOrder, (unsigned)ROUNDS);
    exit((inOrder == ROUNDS) ? 0 : 1);
}

static void startTask(TaskP_Object *task, const char *name, uint32_t priority, uint8_t *stack, uint32_t size,
                      TaskP_FxnMain fxn)
{
    TaskP_Params params;
    TaskP_Params_init(&params);
    params.name = (char *)name;
    params.priority = priority;
    params.stack = stack;
    params.stackSize = size;
    params.taskMain = fxn;
    DebugP_assert(TaskP_construct(task, &params) == SystemP_SUCCESS);
}

int main(void)
{
    HwiP_Params hwiParams;

    HwiP_init();
    ClockP_init();
    HwiP_enable();

    DebugP_assert(SemaphoreP_constructBinary(&gWake, 0U) == SystemP_SUCCESS);
    HwiP_Params_init(&hwiParams);
    hwiParams.intNum = DEMO_INT_NUM;
    hwiParams.callback = demoIsr;
    (void)HwiP_construct(&gHwi, &hwiParams);

    startTask(&gHighTask, "high", 5U, gHighStack, sizeof gHighStack, highMain);
    startTask(&gLowTask, "low", 2U, gLowStack, sizeof gLowStack, lowMain);
    vTaskStartScheduler();
    DebugP_assertNoLog(0);
    return 0;
}
