// The kernel's software timers and the timer task on the simulated core.
#include "FreeRTOS.h"
#include "kernel_harness.h"
#include "sim/testing.h"
#include "task.h"
#include "timers.h"

using namespace harness;

namespace {

// Indexed by the timer's id, which make also stores as the timer ID.
StaticTimer_t gBuffers[3];
TimerHandle_t gTimers[3];
// Tick from which record counts.
TickType_t gStart;

// Records the timer's number and the tick it ran at (relative to gStart).
void record(TimerHandle_t t)
{
    // The ID pointer carries the integer id that make stored.
    const int id = static_cast<int>(reinterpret_cast<uintptr_t>(pvTimerGetTimerID(t)));
    // For example, timer 1 running 5 ticks after gStart traces 105.
    trace(id * 100 + static_cast<int>(xTaskGetTickCount() - gStart));
}

void stopAfterThree(TimerHandle_t t)
{
    record(t);
    // Counts across calls; on the third run the auto-reload timer is stopped from its own
    // callback.
    static int runs;
    if (++runs == 3) {
        (void)xTimerStop(t, portMAX_DELAY);
    }
}

// id must be 0, 1 or 2, since it indexes gTimers and gBuffers.
TimerHandle_t make(int id, TickType_t period, BaseType_t reload, TimerCallbackFunction_t fn = record)
{
    gTimers[id] = xTimerCreateStatic("t", period, reload, reinterpret_cast<void *>(static_cast<uintptr_t>(id)), fn,
                                     &gBuffers[id]);
    return gTimers[id];
}

}  // namespace

SIM_TEST(KernelTimers, CallbacksRunInExpiryOrderAndEqualExpiriesInStartOrder)
{
    install();
    make(0, 5, pdFALSE);
    make(1, 5, pdFALSE);
    make(2, 2, pdTRUE, stopAfterThree);
    spawn("user", 2, [](void *) {
        vTaskDelay(1);
        gStart = xTaskGetTickCount();
        (void)xTimerStart(gTimers[1], portMAX_DELAY);
        (void)xTimerStart(gTimers[0], portMAX_DELAY);
        (void)xTimerStart(gTimers[2], portMAX_DELAY);
        EXPECT_EQ(xTimerIsTimerActive(gTimers[0]), pdTRUE);  // the timer task (priority 15) took the command at once
        EXPECT_EQ(xTimerGetExpiryTime(gTimers[0]), gStart + 5u);
        vTaskDelay(10);
        EXPECT_EQ(xTimerIsTimerActive(gTimers[0]), pdFALSE);  // one-shot: expired
        EXPECT_EQ(xTimerIsTimerActive(gTimers[2]), pdFALSE);  // stopped by its own callback
        vTaskEndScheduler();
    });
    run();
    // Timer 2 runs at 2, 4 and 6 (202, 204, 206) and stops itself on the third run. Timers 1 and 0
    // both expire at 5, and 1, started first, runs first: 105, then 5.
    EXPECT_EQ(events(), (std::vector<int>{202, 204, 105, 5, 206}));
}

SIM_TEST(KernelTimers, CommandsIssuedBeforeTheStartQueueUpAndCountFromTheirIssue)
{
    install();
    make(0, 3, pdFALSE);
    // The command is issued at tick 0, so its expiry counts from there.
    gStart = 0;
    EXPECT_EQ(xTimerStart(gTimers[0], portMAX_DELAY), pdPASS);  // before the scheduler: queued
    // The timer is not active until the timer task takes the queued command.
    EXPECT_EQ(xTimerIsTimerActive(gTimers[0]), pdFALSE);
    spawn("user", 2, [](void *) {
        vTaskDelay(5);
        vTaskEndScheduler();
    });
    run();
    // Timer 0 runs 3 ticks after its tick-0 issue.
    EXPECT_EQ(events(), (std::vector<int>{3}));
}

SIM_TEST(KernelTimers, ChangingThePeriodStartsTheTimerResetRestartsIt)
{
    install();
    make(0, 10, pdFALSE);
    make(1, 4, pdFALSE);
    spawn("user", 2, [](void *) {
        gStart = xTaskGetTickCount();
        // Changing the period of a dormant timer starts it, due at gStart + 2.
        EXPECT_EQ(xTimerChangePeriod(gTimers[0], 2, portMAX_DELAY), pdPASS);
        EXPECT_EQ(xTimerGetPeriod(gTimers[0]), 2u);
        // Periods of 0 or above tmrMAX_PERIOD are refused, leaving the running timer with period
        // 2.
        EXPECT_EQ(xTimerChangePeriod(gTimers[0], 0, portMAX_DELAY), pdFAIL);
        EXPECT_EQ(xTimerChangePeriod(gTimers[0], tmrMAX_PERIOD + 1u, portMAX_DELAY), pdFAIL);
        (void)xTimerStart(gTimers[1], portMAX_DELAY);
        vTaskDelay(3);
        (void)xTimerReset(gTimers[1], portMAX_DELAY);  // now due at 3 + 4
        vTaskDelay(10);
        vTaskEndScheduler();
    });
    run();
    // Timer 0 runs at 2 with its new period; timer 1, reset at tick 3, runs at 7 instead of 4.
    EXPECT_EQ(events(), (std::vector<int>{2, 107}));
}

SIM_TEST(KernelTimers, CreationChecksPeriodAndBuffer)
{
    StaticTimer_t buffer;
    // Period 0, a period above tmrMAX_PERIOD and a null buffer are each refused.
    EXPECT_EQ(xTimerCreateStatic("t", 0, pdFALSE, nullptr, record, &buffer), nullptr);
    EXPECT_EQ(xTimerCreateStatic("t", tmrMAX_PERIOD + 1u, pdFALSE, nullptr, record, &buffer), nullptr);
    EXPECT_EQ(xTimerCreateStatic("t", 1, pdFALSE, nullptr, record, nullptr), nullptr);
    // The ID can be any pointer; here it is the buffer's own address.
    TimerHandle_t t = xTimerCreateStatic("name", tmrMAX_PERIOD, pdTRUE, &buffer, record, &buffer);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(pcTimerGetName(t), "name");
    EXPECT_EQ(xTimerGetPeriod(t), tmrMAX_PERIOD);
    EXPECT_EQ(uxTimerGetReloadMode(t), 1u);
    vTimerSetReloadMode(t, pdFALSE);
    // Switching to one-shot keeps the period unchanged.
    EXPECT_EQ(uxTimerGetReloadMode(t), 0u);
    EXPECT_EQ(xTimerGetPeriod(t), tmrMAX_PERIOD);
    EXPECT_EQ(pvTimerGetTimerID(t), &buffer);
}

namespace {

// Interrupt line for this file's routines.
constexpr uint32_t kLine = 9;

void pended(void *arg, uint32_t value)
{
    trace(static_cast<int>(value));
    // Checks that the pointer argument arrives unchanged.
    trace(arg == &gStart ? 1 : -1);
}

void pendFromIsr()
{
    BaseType_t woken = pdFALSE;
    (void)xTimerPendFunctionCallFromISR(pended, &gStart, 77, &woken);
    portYIELD_FROM_ISR(woken);
}

}  // namespace

SIM_TEST(KernelTimers, FunctionsPendedFromInterruptsRunInTheTimerTask)
{
    install();
    onLine(kLine, pendFromIsr);
    spawn("user", 2, [](void *) {
        post(kLine);
        trace(2);  // the timer task (priority 15) ran the function first
        // The timer task preempts as soon as the call is queued, so 88 and 1 are traced before the
        // scheduler ends.
        EXPECT_EQ(xTimerPendFunctionCall(pended, &gStart, 88, portMAX_DELAY), pdPASS);
        vTaskEndScheduler();
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{77, 1, 2, 88, 1}));
}

SIM_TEST(KernelTimers, AFullTimerQueueRefusesCommandsFromInterrupts)
{
    install();
    make(0, 5, pdFALSE);
    onLine(kLine, [] {
        int accepted = 0;
        // Two more starts than the timer queue holds; from a routine a start never waits, so the
        // extra ones are refused.
        for (uint32_t i = 0; i < configTIMER_QUEUE_LENGTH + 2u; ++i) {
            // nullptr: the routine does not ask whether a task was woken.
            accepted += xTimerStartFromISR(gTimers[0], nullptr) == pdPASS ? 1 : 0;
        }
        trace(accepted);
    });
    spawn("user", 2, [](void *) {
        vTaskSuspendAll();  // keep the timer task from emptying the queue
        post(kLine);
        (void)xTaskResumeAll();
        vTaskEndScheduler();
    });
    run();
    // The queue was empty before the routine ran, so exactly its length of starts is accepted.
    EXPECT_EQ(events(), (std::vector<int>{configTIMER_QUEUE_LENGTH}));
}
