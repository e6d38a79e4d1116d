// The kernel's scheduler on the simulated core: preemption by interrupts,
// time slicing, delays in virtual time, scheduler suspension, task states,
// stack-overflow detection and the critical section's mask.
#include "FreeRTOS.h"
#include "cpu_m4.h"
#include "kernel_harness.h"
#include "semphr.h"
#include "sim/testing.h"
#include "task.h"

using namespace harness;

namespace {

constexpr uint32_t kLine = 5;

SemaphoreHandle_t gSem;
StaticSemaphore_t gSemBuffer;

void giveFromIsr()
{
    trace(2);
    BaseType_t woken = pdFALSE;
    (void)xSemaphoreGiveFromISR(gSem, &woken);
    trace(woken != pdFALSE ? 3 : -3);
    portYIELD_FROM_ISR(woken);
}

void waitForSem(void *)
{
    for (;;) {
        (void)xSemaphoreTake(gSem, portMAX_DELAY);
        trace(4);
    }
}

}  // namespace

SIM_TEST(KernelScheduler, InterruptWakesMoreUrgentTaskAsSoonAsItsRoutineEnds)
{
    install();
    onLine(kLine, giveFromIsr);
    gSem = xSemaphoreCreateBinaryStatic(&gSemBuffer);
    spawn("high", 5, waitForSem);
    spawn("low", 1, [](void *) {
        trace(1);
        post(kLine);
        trace(5);  // after the more urgent task has run and blocked again
        EXPECT_EQ(eTaskGetState(xTaskGetHandle("high")), eBlocked);
        vTaskEndScheduler();
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{1, 2, 3, 4, 5}));
}

SIM_TEST(KernelScheduler, TasksOfEqualPriorityTakeTurnsEachTick)
{
    install();
    static int ids[2] = {1, 2};
    auto busy = [](void *arg) {
        const int id = *static_cast<int *>(arg);
        TickType_t seen = xTaskGetTickCount();
        while (xTaskGetTickCount() < 20u) {
            if (xTaskGetTickCount() != seen) {
                seen = xTaskGetTickCount();
                trace(id);
            }
        }
        vTaskEndScheduler();
    };
    spawn("a", 3, busy, &ids[0]);
    spawn("b", 3, busy, &ids[1]);
    spawn("lower", 2, [](void *) { trace(99); });  // never runs while the two are busy
    run();
    const std::vector<int> &e = events();
    ASSERT_GE(e.size(), 17u);
    for (size_t i = 1; i < e.size(); ++i) {
        EXPECT_NE(e[i], e[i - 1]) << "at turn " << i;
        EXPECT_NE(e[i], 99);
    }
}

SIM_TEST(KernelScheduler, WakingOrCreatingATaskOfEqualPriorityDoesNotPreempt)
{
    install();
    gSem = xSemaphoreCreateBinaryStatic(&gSemBuffer);
    spawn("waiter", 3, [](void *) {
        (void)xSemaphoreTake(gSem, portMAX_DELAY);
        trace(2);
        vTaskSuspend(nullptr);
    });
    spawn("runner", 3, [](void *) {
        vTaskDelay(1);  // the waiter blocks first; a whole tick lies ahead
        (void)xSemaphoreGive(gSem);
        trace(1);  // still running: the woken task is no more urgent
        spawn("created", 3, [](void *) {
            trace(4);
            vTaskSuspend(nullptr);
        });
        trace(3);
        taskYIELD();  // now the two others, in the order they became ready
        trace(5);
        vTaskEndScheduler();
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{1, 3, 2, 4, 5}));
}

SIM_TEST(KernelScheduler, DelaysLastTheirTicksInVirtualTime)
{
    install();
    spawn("sleeper", 2, [](void *) {
        vTaskDelay(1);  // start on a tick boundary
        const TickType_t k0 = xTaskGetTickCount();
        const uint64_t t0 = nowUs();
        vTaskDelay(10);
        EXPECT_EQ(xTaskGetTickCount() - k0, 10u);
        EXPECT_GE(nowUs() - t0, 9990u);
        EXPECT_LE(nowUs() - t0, 10010u);

        // Periodic wake-ups on exact ticks, whatever the work in between.
        TickType_t wake = xTaskGetTickCount();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(xTaskDelayUntil(&wake, 3), pdTRUE);
            trace(static_cast<int>(xTaskGetTickCount() - k0));
            for (int spin = 0; spin < 2000; ++spin) {
                __asm__ volatile("");
            }
        }
        // A wake time already past does not delay.
        wake = xTaskGetTickCount() - 5u;
        EXPECT_EQ(xTaskDelayUntil(&wake, 2), pdFALSE);
        vTaskEndScheduler();
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{13, 16, 19, 22}));
}

SIM_TEST(KernelScheduler, SuspendedSchedulerDefersSwitchesUntilTheOutermostResume)
{
    install();
    onLine(kLine, giveFromIsr);
    gSem = xSemaphoreCreateBinaryStatic(&gSemBuffer);
    spawn("high", 5, waitForSem);
    spawn("low", 1, [](void *) {
        vTaskSuspendAll();
        vTaskSuspendAll();
        EXPECT_EQ(xTaskGetSchedulerState(), taskSCHEDULER_SUSPENDED);
        post(kLine);  // readies "high", which must wait
        const TickType_t k0 = xTaskGetTickCount();
        while (xTaskGetTickCount() - k0 < 3u) {  // the tick keeps counting
        }
        trace(10);
        EXPECT_EQ(xTaskResumeAll(), pdFALSE);
        trace(11);
        EXPECT_EQ(xTaskResumeAll(), pdTRUE);
        trace(12);
        vTaskEndScheduler();
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{2, 3, 10, 11, 4, 12}));
}

SIM_TEST(KernelScheduler, StepTickReadiesTasksWhoseTimeHasPassed)
{
    install();
    spawn("sleeper", 4, [](void *) {
        vTaskDelay(5);
        trace(static_cast<int>(xTaskGetTickCount()));
        vTaskSuspend(nullptr);
    });
    spawn("stepper", 2, [](void *) {
        vTaskSuspendAll();
        vTaskStepTick(100);  // far beyond the sleeper's wake-up
        trace(1);
        (void)xTaskResumeAll();
        trace(2);
        vTaskEndScheduler();
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{1, 100, 2}));
}

SIM_TEST(KernelScheduler, PrioritiesStatesSuspensionAndDeletion)
{
    install();
    static TaskHandle_t worker;
    worker = spawn("worker", 3, [](void *) {
        for (;;) {
            trace(static_cast<int>(uxTaskPriorityGet(nullptr)));
            vTaskSuspend(nullptr);
        }
    });
    spawn("boss", 2, [](void *) {
        EXPECT_EQ(events(), (std::vector<int>{3}));  // the worker ran first, then suspended itself
        EXPECT_EQ(eTaskGetState(worker), eSuspended);
        EXPECT_EQ(eTaskGetState(xTaskGetCurrentTaskHandle()), eRunning);
        vTaskPrioritySet(worker, 1);
        vTaskResume(worker);  // less urgent now: it waits
        EXPECT_EQ(eTaskGetState(worker), eReady);
        vTaskPrioritySet(worker, 20);  // above the highest: 15, and it preempts
        EXPECT_EQ(events(), (std::vector<int>{3, 15}));
        const UBaseType_t before = uxTaskGetNumberOfTasks();
        vTaskDelete(worker);
        EXPECT_EQ(uxTaskGetNumberOfTasks(), before - 1u);
        EXPECT_EQ(xTaskGetHandle("worker"), nullptr);
        EXPECT_STREQ(pcTaskGetName(xTaskGetIdleTaskHandle()), "IDLE");
        vTaskEndScheduler();
    });
    run();
}

SIM_TEST(KernelScheduler, TaskThatDeletesItselfIsReleasedAndNamesAreKeptToThirtyOneCharacters)
{
    install();
    spawn("a name of exactly thirty-one ch!", 4, [](void *) {
        trace(static_cast<int>(strlen(pcTaskGetName(nullptr))));
        vTaskDelete(nullptr);
        trace(-1);  // never
    });
    spawn("main", 2, [](void *) {
        EXPECT_EQ(xTaskGetHandle("a name of exactly thirty-one ch"), nullptr);
        TaskStatus_t status[8];
        uint32_t total = 0;
        const UBaseType_t n = uxTaskGetSystemState(status, 8, &total);
        EXPECT_EQ(n, 3u);  // main, IDLE, Tmr Svc
        for (UBaseType_t i = 0; i < n; ++i) {
            if (strcmp(status[i].pcTaskName, "IDLE") == 0) {
                EXPECT_EQ(status[i].uxCurrentPriority, 0u);
            } else if (strcmp(status[i].pcTaskName, "Tmr Svc") == 0) {
                EXPECT_EQ(status[i].uxCurrentPriority, 15u);
            } else {
                EXPECT_STREQ(status[i].pcTaskName, "main");
            }
        }
        vTaskEndScheduler();
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{31}));
}

SIM_TEST(KernelScheduler, RunTimeCountersFollowTheTimeEachTaskRan)
{
    install();
    spawn("busy", 2, [](void *) {
        const uint64_t t0 = nowUs();
        while (nowUs() - t0 < 5000u) {
        }
        vTaskDelay(5);
        TaskStatus_t status[4];
        const UBaseType_t n = uxTaskGetSystemState(status, 4, nullptr);
        for (UBaseType_t i = 0; i < n; ++i) {
            if (strcmp(status[i].pcTaskName, "busy") == 0) {
                EXPECT_GE(status[i].ulRunTimeCounter, 5000u);
                EXPECT_LT(status[i].ulRunTimeCounter, 6500u);
            }
        }
        EXPECT_GE(ulTaskGetIdleRunTimeCounter(), 4500u);
        vTaskEndScheduler();
    });
    run();
}

// The kernel's critical section leaves the interrupt mask as it found it:
// a kernel call inside the porting layer's own critical section keeps
// interrupts masked, before and after the scheduler's start.
SIM_TEST(KernelScheduler, KernelCallsLeaveTheMaskAsTheyFoundIt)
{
    install();
    gSem = xSemaphoreCreateBinaryStatic(&gSemBuffer);
    Cpu_setBasepri(0xE0u);
    EXPECT_EQ(xSemaphoreGive(gSem), pdPASS);
    EXPECT_EQ(Cpu_getBasepri(), 0xE0u);
    Cpu_setBasepri(0u);
    EXPECT_EQ(xSemaphoreTake(gSem, 0), pdPASS);
    EXPECT_EQ(Cpu_getBasepri(), 0u);
    spawn("task", 2, [](void *) {
        Cpu_setBasepri(0xE0u);
        (void)xSemaphoreGive(gSem);
        taskENTER_CRITICAL();
        taskEXIT_CRITICAL();
        EXPECT_EQ(Cpu_getBasepri(), 0xE0u);
        Cpu_setBasepri(0u);
        vTaskEndScheduler();
    });
    run();
}

TEST(KernelScheduler, BlockingWithInterruptsMaskedStopsAtTheKernelCheck)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    install();
                    gSem = xSemaphoreCreateBinaryStatic(&gSemBuffer);
                    spawn("task", 2, [](void *) {
                        Cpu_setBasepri(0xE0u);
                        (void)xSemaphoreTake(gSem, 10);  // no switch could happen: a programming error
                    });
                    run();
                }),
                ::testing::ExitedWithCode(65), "kernel check failed \\(tasks.cpp");
}

namespace {

// Well beyond the task's stack budget (4 times 1 KiB plus 32 KiB; with
// AddressSanitizer 8 times plus 96 KiB), but within the host stack.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kOverflowBytes = 160u * 1024u;
#else
constexpr size_t kOverflowBytes = 64u * 1024u;
#endif

// Writes every word of a buffer on the caller's stack.
__attribute__((noinline)) void fill(volatile uint32_t *words, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        words[i] = static_cast<uint32_t>(i);
    }
}

__attribute__((noinline)) void useMuchStack()
{
    volatile uint32_t big[kOverflowBytes / 4u];
    fill(big, kOverflowBytes / 4u);
}

}  // namespace

TEST(KernelScheduler, StackOverflowIsReportedWithTheTaskNameWhenTheTaskNextBlocks)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    install();
                    spawn("grower", 2, [](void *) {
                        useMuchStack();
                        vTaskDelay(1);
                    }, nullptr, 256);
                    run();
                }),
                ::testing::ExitedWithCode(65), "stack overflow of task \\[grower\\]");
}

SIM_TEST(KernelScheduler, TasksWithinTheirStackAreNotReported)
{
    install();
    spawn("modest", 2, [](void *) {
        volatile uint32_t buffer[200];  // 800 of its 1024 bytes
        fill(buffer, 200);
        vTaskDelay(1);
        EXPECT_GT(uxTaskGetStackHighWaterMark(nullptr), 0u);
        EXPECT_LT(uxTaskGetStackHighWaterMark(nullptr), 256u);
        vTaskEndScheduler();
    }, nullptr, 256);
    run();
}
