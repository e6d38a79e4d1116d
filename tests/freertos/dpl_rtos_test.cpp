// The porting layer's RTOS backend on the simulated core: the tick
// hand-over and scheduler start, the clock on the kernel's timers,
// semaphores, tasks, events, the log lock and the kernel hooks.
#include <cstring>
#include <string>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/EventP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/TaskP.h>
#include <kernel/freertos/dpl/ClockP_freertos.h>

#include "FreeRTOS.h"
#include "cpu_m4.h"
#include "dpl_harness.h"
#include "hw_access.h"
#include "sim/testing.h"
#include "queue.h"
#include "task.h"

using rtos::runInTask;

// Set by the port once the scheduler runs; read to confirm the test task executes under a started
// scheduler.
extern "C" volatile uint8_t ulPortSchedularRunning;

namespace {

constexpr uint32_t kLine = 20;
constexpr uint32_t kIntNum = kLine + 16u;

HwiP_Object gHwi;
// The one action the shared routine runs; each onInterrupt call replaces it, so the latest
// registration wins.
void (*gIsrAction)();

void isr(void *) { gIsrAction(); }

// Registers the test's interrupt routine (priority 7) running `action`.
void onInterrupt(void (*action)())
{
    // Stored before the routine is constructed, so a post right after registration already runs
    // the new action.
    gIsrAction = action;
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = kIntNum;
    params.callback = isr;
    (void)HwiP_construct(&gHwi, &params);
}

// Microsecond time of the porting layer, used to measure how long sleeps and routines take.
uint64_t nowUs() { return ClockP_getTimeUsec(); }

// Beyond a 512-byte task's host stack budget in the simulation (4 times its
// stack plus 32 KiB; with AddressSanitizer 8 times plus 96 KiB), within its host stack.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kOverflowBytes = 160u * 1024u;
#else
constexpr uint32_t kOverflowBytes = 64u * 1024u;
#endif

ClockP_Object gClock;
SemaphoreP_Object gSem;
EventP_Object gEvent;
// Written by countFire in the timer task or a routine and read by the test task, hence volatile;
// gFireTick is the tick of the latest call.
volatile uint32_t gFires;
volatile uint32_t gFireTick;
volatile uint32_t gFiredInIsr;

// When args is given it is a semaphore, posted so the test task can block until the callback has
// run.
void countFire(ClockP_Object *, void *args)
{
    gFires = gFires + 1u;
    gFireTick = ClockP_getTicks();
    gFiredInIsr = HwiP_inISR();
    if (args != nullptr) {
        SemaphoreP_post(static_cast<SemaphoreP_Object *>(args));
    }
}

// Every clock test reuses gClock and constructs it afresh through this helper.
void makeClock(uint32_t timeout, uint32_t period, uint32_t start, void *args = nullptr)
{
    ClockP_Params params;
    ClockP_Params_init(&params);
    params.timeout = timeout;
    params.period = period;
    params.start = start;
    params.callback = countFire;
    params.args = args;
    ASSERT_EQ(ClockP_construct(&gClock, &params), SystemP_SUCCESS);
}

}  // namespace

// --- tick hand-over, scheduler start, hooks ---

SIM_TEST(RtosPort, TicksBeforeTheSchedulerReachOnlyThePortingLayersCount)
{
    // Start-up without the scheduler: ticks now reach only the porting layer's own count.
    rtos::startUp();
    ClockP_usleep(3500);  // before the scheduler: busy-waits
    // 3.5 ms of ticks have passed, yet the count read here stays 0 until the scheduler starts.
    EXPECT_EQ(ClockP_getTicks(), 0u);
    EXPECT_GE(ClockP_getTimeUsec(), 3500u);
    // Static so the captureless lambda, passed as a plain function pointer, can read it.
    static uint64_t before;
    before = ClockP_getTimeUsec();
    // startUpFirst is false so a second startUp does not run and the time measured before carries
    // into the task.
    runInTask([] {
        EXPECT_GE(ClockP_getTimeUsec(), before);
        ClockP_sleepTicks(4);
        EXPECT_EQ(ClockP_getTicks(), 4u);  // the kernel's count started with the scheduler
        // 3.5 ms before the scheduler plus 4 ticks of 1 ms gives at least 7000 us.
        EXPECT_GE(ClockP_getTimeUsec(), 7000u);
    }, 2, false);
}

SIM_TEST(RtosPort, SchedulerStartSetsPrioritiesAndFpuStateAndTheKernelTasksExist)
{
    runInTask([] {
        // 0xE0 in each of the two top bytes is priority 7 held in the upper three bits.
        EXPECT_EQ(HW_RD_REG32_RAW(0xE000ED20u) & 0xFFFF0000u, 0xE0E00000u);  // SysTick and PendSV at 7
        // FPCCR bits 31:30, automatic and lazy saving of the floating-point state.
        EXPECT_EQ(HW_RD_REG32_RAW(0xE000EF34u) & 0xC0000000u, 0xC0000000u);
        // CPACR bits 23:20, full access to coprocessors 10 and 11, the FPU.
        EXPECT_EQ(HW_RD_REG32_RAW(0xE000ED88u) & 0x00F00000u, 0x00F00000u);
        EXPECT_EQ(ulPortSchedularRunning, 1u);
        TaskHandle_t idle = xTaskGetHandle("IDLE");
        TaskHandle_t timer = xTaskGetHandle("Tmr Svc");
        ASSERT_NE(idle, nullptr);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(uxTaskPriorityGet(idle), 0u);
        // 15 is also the ceiling TaskP clamps a requested priority to, as the peer task below
        // shows.
        EXPECT_EQ(uxTaskPriorityGet(timer), 15u);
        // Run-time statistics count in units of 10 us.
        const uint32_t before = uiPortGetRunTimeCounterValue();
        ClockP_usleep(500);
        const uint32_t after = uiPortGetRunTimeCounterValue();
        // 500 us at 10 us per count is 50; up to 52 allows for the sleep's small overshoot.
        EXPECT_GE(after - before, 50u);
        EXPECT_LE(after - before, 52u);
    });
}

TEST(RtosPort, StackOverflowInATaskLogsItsNameAndStops)
{
    // The overflow hook ends the process with code 65, so the body runs in a death-test child.
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    runInTask([] {
                        static TaskP_Object task;
                        static uint8_t stack[512] __attribute__((aligned(8)));
                        TaskP_Params params;
                        TaskP_Params_init(&params);
                        params.name = const_cast<char *>("overflower");
                        params.stack = stack;
                        params.stackSize = sizeof stack;
                        // Above the test task's priority 2, so the new task runs as soon as it is
                        // constructed.
                        params.priority = 5;
                        params.taskMain = [](void *) {
                            // Far beyond the task's stack (and its host budget in the simulation).
                            volatile uint8_t big[kOverflowBytes];
                            for (uint32_t i = 0; i < sizeof big; i += 4u) {
                                big[i] = static_cast<uint8_t>(i);
                            }
                            // Reading big[4] keeps the writes in use; the sleep switches the task
                            // out, where the kernel checks its stack.
                            ClockP_sleepTicks(1u + big[4]);
                        };
                        (void)TaskP_construct(&task, &params);
                    });
                }),
                ::testing::ExitedWithCode(65),
                "ERROR: vApplicationStackOverflowHook:[0-9]+: \\[FreeRTOS\\] Stack overflow detected for task "
                "\\[overflower\\]");
}

// --- clock ---

SIM_TEST(RtosClock, InitWarnsOnlyWhenTheTickIsNotTheKernelsRate)
{
    rtos::startUp();
    EXPECT_EQ(rtos::output().find("WARNING"), std::string::npos);
    // 500 us per tick is 2000 Hz against the kernel's 1000 Hz, which the second start-up must
    // report.
    gClockConfig.usecPerTick = 500u;
    rtos::startUp();
    EXPECT_NE(rtos::output().find("WARNING: ClockP_init:"), std::string::npos) << rtos::output();
    EXPECT_NE(rtos::output().find(": FreeRTOS configTICK_RATE_HZ (1000), does not match ClockP tick rate Hz (2000)\r\n"),
              std::string::npos)
        << rtos::output();
}

TEST(RtosClock, PeriodicTimerNeedsTimeoutEqualToPeriod)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    rtos::startUp();
                    // A timeout of 5 with a period of 10 breaks the rule that a periodic clock's
                    // timeout equals its period; the assertion ends the process with code 65.
                    makeClock(5, 10, 0);
                }),
                ::testing::ExitedWithCode(65), "params->timeout == params->period failed");
}

SIM_TEST(RtosClock, CallbacksRunInTheTimerTaskOneShotAndPeriodic)
{
    runInTask([] {
        ClockP_Params params;
        ClockP_Params_init(&params);
        EXPECT_STREQ(params.name, "Clock (DPL)");
        params.timeout = 0;
        // A timeout of 0 asks the kernel for a timer of period 0, which construct refuses.
        EXPECT_EQ(ClockP_construct(&gClock, &params), SystemP_FAILED);  // no timer of period 0

        (void)SemaphoreP_constructBinary(&gSem, 0);
        // One-shot: timeout 3, period 0, started at once, with gSem posted by the callback.
        makeClock(3, 0, 1, &gSem);
        const uint32_t t0 = ClockP_getTicks();
        EXPECT_EQ(SemaphoreP_pend(&gSem, SystemP_WAIT_FOREVER_TICKS), SystemP_SUCCESS);
        EXPECT_EQ(gFireTick - t0, 3u);
        // The callback ran in the timer task, not in an interrupt routine.
        EXPECT_EQ(gFiredInIsr, 0u);
        EXPECT_EQ(ClockP_isActive(&gClock), 0u);
        EXPECT_EQ(ClockP_getTimeout(&gClock), 0u);  // stopped: 0 (the bare-metal clock gives the start timeout)
        ClockP_destruct(&gClock);

        gFires = 0;
        // Period 4 with timeout 4, as a periodic clock requires.
        makeClock(4, 4, 1);
        ClockP_sleepTicks(2);
        EXPECT_EQ(ClockP_isActive(&gClock), 1u);
        // 2 of the 4 ticks have passed, so 2 remain.
        EXPECT_EQ(ClockP_getTimeout(&gClock), 2u);
        ClockP_sleepTicks(11);
        // 13 ticks since the start cover the fires at ticks 4, 8 and 12: three calls.
        EXPECT_EQ(gFires, 3u);
        ClockP_stop(&gClock);
        ClockP_sleepTicks(10);
        // Stopped: ten more ticks add no call.
        EXPECT_EQ(gFires, 3u);
    });
}

SIM_TEST(RtosClock, SetTimeoutOfAStoppedTimerKeepsItStopped)
{
    runInTask([] {
        gFires = 0;
        makeClock(10, 0, 0);
        // The new timeout is stored but the timer stays stopped, as the next checks confirm.
        ClockP_setTimeout(&gClock, 3);
        ClockP_sleepTicks(20);
        EXPECT_EQ(ClockP_isActive(&gClock), 0u);
        EXPECT_EQ(gFires, 0u);
        const uint32_t t0 = ClockP_getTicks();
        ClockP_start(&gClock);
        ClockP_sleepTicks(5);
        EXPECT_EQ(gFires, 1u);
        // The start uses the stored 3, not the 10 given at construction.
        EXPECT_EQ(gFireTick - t0, 3u);

        // A running timer takes the new timeout from now.
        ClockP_start(&gClock);
        ClockP_sleepTicks(1);
        const uint32_t t1 = ClockP_getTicks();
        // Set one tick after the restart, the 6 counts from this call, so the fire lands at t1 +
        // 6.
        ClockP_setTimeout(&gClock, 6);
        EXPECT_EQ(ClockP_getTimeout(&gClock), 6u);
        ClockP_sleepTicks(10);
        EXPECT_EQ(gFires, 2u);
        EXPECT_EQ(gFireTick - t1, 6u);
    });
}

SIM_TEST(RtosClock, ClocksStartAndStopFromInterruptRoutines)
{
    runInTask([] {
        gFires = 0;
        (void)SemaphoreP_constructBinary(&gSem, 0);
        makeClock(2, 0, 0, &gSem);
        onInterrupt([] { ClockP_start(&gClock); });
        // The routine starts the clock; the timer task processes the request before the post
        // returns.
        HwiP_post(kIntNum);
        EXPECT_EQ(ClockP_isActive(&gClock), 1u);  // the timer task ran right after the routine
        EXPECT_EQ(SemaphoreP_pend(&gSem, 10), SystemP_SUCCESS);
        // The reverse: the task starts the clock and a routine stops it.
        onInterrupt([] { ClockP_stop(&gClock); });
        ClockP_start(&gClock);
        HwiP_post(kIntNum);
        EXPECT_EQ(ClockP_isActive(&gClock), 0u);
        onInterrupt([] { ClockP_setTimeout(&gClock, 7); });
        HwiP_post(kIntNum);
        // Setting a timeout from a routine, like from a task, leaves a stopped clock stopped; the
        // later start uses 7.
        EXPECT_EQ(ClockP_isActive(&gClock), 0u);
        ClockP_start(&gClock);
        EXPECT_EQ(ClockP_getTimeout(&gClock), 7u);
    });
}

TEST(RtosClock, AFullTimerQueueStopsAnInterruptRoutineAtTheAssertion)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    runInTask([] {
                        makeClock(2, 0, 0);
                        onInterrupt([] {
                            // configTIMER_QUEUE_LENGTH + 1 starts, one more than the timer queue
                            // holds, so the last send fails and the assertion stops the process.
                            for (uint32_t i = 0; i <= configTIMER_QUEUE_LENGTH; ++i) {
                                ClockP_start(&gClock);
                            }
                        });
                        vTaskSuspendAll();  // the timer task cannot empty its queue meanwhile
                        HwiP_post(kIntNum);
                    });
                }),
                ::testing::ExitedWithCode(65), "assertion stop: sent == pdPASS");
}

SIM_TEST(RtosClock, UsleepSleepsAtLeastTheTimeAsked)
{
    runInTask([] {
        // Amounts below, at and between multiples of the 1000 us tick.
        const uint32_t cases[] = {2500u, 1000u, 1500u, 300u, 4999u};
        for (uint32_t usec : cases) {
            const uint64_t t0 = nowUs();
            ClockP_usleep(usec);
            const uint64_t slept = nowUs() - t0;
            EXPECT_GE(slept, usec);
            // Less than 100 us of overshoot for each amount.
            EXPECT_LT(slept, usec + 100u) << usec;
        }
        const uint32_t k0 = ClockP_getTicks();
        ClockP_sleep(1);
        // One second at the 1 ms tick is 1000 ticks.
        EXPECT_EQ(ClockP_getTicks() - k0, 1000u);
    });
}

// --- semaphores ---

SIM_TEST(RtosSemaphore, InitialCountsAsTheKernelTakesThem)
{
    runInTask([] {
        struct Case {
            bool binary;
            uint32_t init;
            uint32_t max;
            int32_t status;
            uint32_t available;
        };
        // Binary initial counts other than 1 give an empty semaphore; counting ones follow the
        // kernel's checks on maximum and initial count.
        const Case cases[] = {
            {true, 1u, 0u, SystemP_SUCCESS, 1u},
            {true, 2u, 0u, SystemP_SUCCESS, 0u},  // only exactly 1 gives it (bare metal: bit 0)
            {true, 3u, 0u, SystemP_SUCCESS, 0u},
            {false, 2u, 3u, SystemP_SUCCESS, 2u},
            {false, 0u, 0u, SystemP_FAILED, 0u},  // the kernel refuses a maximum of 0
            {false, 5u, 2u, SystemP_FAILED, 0u},  // and an initial count above the maximum
        };
        for (const Case &c : cases) {
            SemaphoreP_Object sem;
            const int32_t status =
                c.binary ? SemaphoreP_constructBinary(&sem, c.init) : SemaphoreP_constructCounting(&sem, c.init, c.max);
            EXPECT_EQ(status, c.status) << c.init << "/" << c.max;
            if (status != SystemP_SUCCESS) {
                continue;
            }
            uint32_t n = 0;
            // Counts what is available by taking without waiting until a take fails.
            while (SemaphoreP_pend(&sem, SystemP_NO_WAIT_TICKS) == SystemP_SUCCESS) {
                ++n;
            }
            EXPECT_EQ(n, c.available) << c.init << "/" << c.max;
            SemaphoreP_destruct(&sem);
        }
    });
}

SIM_TEST(RtosSemaphore, TimedPendAndPostsFromInterruptRoutines)
{
    runInTask([] {
        (void)SemaphoreP_constructBinary(&gSem, 0);
        const uint32_t k0 = ClockP_getTicks();
        EXPECT_EQ(SemaphoreP_pend(&gSem, 5), SystemP_TIMED_OUT);
        // A timed pend returns after exactly its 5 ticks.
        EXPECT_EQ(ClockP_getTicks() - k0, 5u);

        static int32_t isrStatus;
        onInterrupt([] { isrStatus = SemaphoreP_pend(&gSem, 5); });  // never waits in a routine
        const uint64_t t0 = nowUs();
        HwiP_post(kIntNum);
        EXPECT_EQ(isrStatus, SystemP_TIMED_OUT);
        // Under 50 us shows the routine's pend did not wait its 5 ticks.
        EXPECT_LT(nowUs() - t0, 50u);

        onInterrupt([] { SemaphoreP_post(&gSem); });
        HwiP_post(kIntNum);
        // The routine's post left one count for the task to take at once.
        EXPECT_EQ(SemaphoreP_pend(&gSem, SystemP_NO_WAIT_TICKS), SystemP_SUCCESS);
    });
}

SIM_TEST(RtosSemaphore, MutexBelongsToItsTaskAndNests)
{
    runInTask([] {
        (void)SemaphoreP_constructMutex(&gSem);
        // Two takes by the same task both succeed: the mutex nests.
        EXPECT_EQ(SemaphoreP_pend(&gSem, 0), SystemP_SUCCESS);
        EXPECT_EQ(SemaphoreP_pend(&gSem, 0), SystemP_SUCCESS);
        static TaskP_Object other;
        static uint8_t stack[4096] __attribute__((aligned(8)));
        static int32_t otherStatus;
        TaskP_Params params;
        TaskP_Params_init(&params);
        params.stack = stack;
        params.stackSize = sizeof stack;
        // Above the test task's priority 2, so the other task runs as soon as it is constructed
        // and again when the mutex is freed.
        params.priority = 5;
        params.taskMain = [](void *) {
            otherStatus = SemaphoreP_pend(&gSem, 3);  // held by the test task
            // Both results in one number: the first pend's status times 10 plus the second's.
            otherStatus = otherStatus * 10 + SemaphoreP_pend(&gSem, SystemP_WAIT_FOREVER_TICKS);
            SemaphoreP_post(&gSem);  // a task ends holding no mutex
            TaskP_exit();
        };
        (void)TaskP_construct(&other, &params);
        // Enough ticks for the other task's 3-tick pend to time out.
        ClockP_sleepTicks(5);
        EXPECT_EQ(otherStatus, SystemP_TIMED_OUT);
        SemaphoreP_post(&gSem);
        EXPECT_EQ(otherStatus, SystemP_TIMED_OUT);  // one take is still held
        SemaphoreP_post(&gSem);                     // now free: the other task takes it at once
        EXPECT_EQ(otherStatus, SystemP_TIMED_OUT * 10 + SystemP_SUCCESS);
    });
}

TEST(RtosSemaphore, MutexInAnInterruptRoutineStops)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    runInTask([] {
                        (void)SemaphoreP_constructMutex(&gSem);
                        // Taking a mutex inside a routine stops the process at an assertion
                        // without a report.
                        onInterrupt([] { (void)SemaphoreP_pend(&gSem, 0); });
                        HwiP_post(kIntNum);
                    });
                }),
                ::testing::ExitedWithCode(65), "assertion failed \\(no report\\)");
}

// A routine more urgent than the interrupt ceiling is not masked by the
// kernel's critical sections: its kernel calls stop at the kernel's check
// instead of changing the ready and event lists under a task.
TEST(RtosSemaphore, CallsFromAnInterruptAboveTheCeilingStop)
{
    // Static, as is current below, so the captureless lambdas can reach them.
    static QueueHandle_t queue;
    const struct {
        const char *what;
        void (*action)();
    } cases[] = {
        {"semaphore post", [] { SemaphoreP_post(&gSem); }},
        {"queue send", [] {
             const uint32_t item = 1u;
             (void)xQueueSendToBackFromISR(queue, &item, nullptr);
         }},
        {"queue receive", [] {
             uint32_t item;
             (void)xQueueReceiveFromISR(queue, &item, nullptr);
         }},
    };
    for (const auto &c : cases) {
        static void (*current)();
        current = c.action;
        EXPECT_EXIT(sim::testing::run_on_core([] {
                        runInTask([] {
                            static StaticQueue_t storage;
                            static uint8_t items[4 * sizeof(uint32_t)];
                            queue = xQueueCreateStatic(4, sizeof(uint32_t), items, &storage);
                            (void)SemaphoreP_constructBinary(&gSem, 0);
                            onInterrupt(current);
                            // Priority 2 is not masked by the BASEPRI of 0xE0 that a critical
                            // section sets, which masks only priority 7.
                            HwiP_setPri(kIntNum, 2u);
                            HwiP_post(kIntNum);
                        });
                    }),
                    ::testing::ExitedWithCode(65), "kernel check failed \\(portcommon.cpp:[0-9]+\\)")
            << c.what;
    }
}

// --- tasks ---

SIM_TEST(RtosTask, DefaultsPriorityLimitAndYield)
{
    runInTask([] {
        TaskP_Params params;
        TaskP_Params_init(&params);
        EXPECT_STREQ(params.name, "Task (DPL)");
        EXPECT_EQ(params.stackSize, 0u);
        EXPECT_EQ(params.stack, nullptr);
        EXPECT_EQ(params.priority, 7u);
        EXPECT_EQ(params.args, nullptr);
        EXPECT_EQ(params.taskMain, nullptr);

        static TaskP_Object peer;
        static uint8_t stack[4096] __attribute__((aligned(8)));
        static volatile int turns;
        params.stack = stack;
        params.stackSize = sizeof stack;
        // Asks for 20; construct brings it down to 15 and writes the value back into params.
        params.priority = 20;
        params.name = const_cast<char *>("peer");
        params.taskMain = [](void *) {
            vTaskPrioritySet(nullptr, 2);  // from 15 down to the test task's priority
            for (;;) {
                turns = turns + 1;
                TaskP_yield();
            }
        };
        EXPECT_EQ(TaskP_construct(&peer, &params), SystemP_SUCCESS);
        EXPECT_EQ(params.priority, 15u);
        EXPECT_EQ(eTaskGetState(xTaskGetHandle("peer")), eReady);  // it ran at once, then came down
        EXPECT_EQ(turns, 0);
        // Each yield hands the turn to the peer at the same priority 2, which counts once and
        // yields back.
        TaskP_yield();
        EXPECT_EQ(turns, 1);
        TaskP_yield();
        EXPECT_EQ(turns, 2);
        TaskP_destruct(&peer);
        TaskP_yield();
        // Destructed, the peer no longer runs, so the count stays at 2.
        EXPECT_EQ(turns, 2);
    });
}

TEST(RtosTask, TooSmallAStackStopsAtTheAssertion)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    rtos::startUp();
                    static TaskP_Object task;
                    static uint8_t stack[100] __attribute__((aligned(8)));
                    TaskP_Params params;
                    TaskP_Params_init(&params);
                    params.stack = stack;
                    // 100 bytes is below TaskP_STACK_SIZE_MIN, so construct stops at its
                    // assertion.
                    params.stackSize = sizeof stack;
                    params.taskMain = [](void *) {};
                    (void)TaskP_construct(&task, &params);
                }),
                ::testing::ExitedWithCode(65), "ASSERT: .*taskrtos:TaskP_construct:[0-9]+: "
                                               "params->stackSize >= TaskP_STACK_SIZE_MIN failed");
}

// --- events ---

SIM_TEST(RtosEvent, WaitsReportSuccessOrTimeoutAndRejectBadArguments)
{
    runInTask([] {
        ASSERT_EQ(EventP_construct(&gEvent), SystemP_SUCCESS);
        uint32_t bits = 0xDEADu;
        // Refused in turn: clear flag 3, wait-all flag 3, no result pointer, no event, bit 24 in
        // the wait mask, an empty mask and bit 31 to set.
        EXPECT_EQ(EventP_waitBits(&gEvent, 0x1, 3, 0, 10, &bits), SystemP_FAILED);
        EXPECT_EQ(EventP_waitBits(&gEvent, 0x1, 0, 3, 10, &bits), SystemP_FAILED);
        EXPECT_EQ(EventP_waitBits(&gEvent, 0x1, 0, 0, 10, nullptr), SystemP_FAILED);
        EXPECT_EQ(EventP_waitBits(nullptr, 0x1, 0, 0, 10, &bits), SystemP_FAILED);
        EXPECT_EQ(EventP_waitBits(&gEvent, 0x01000000u, 0, 0, 10, &bits), SystemP_FAILED);
        EXPECT_EQ(EventP_waitBits(&gEvent, 0, 0, 0, 10, &bits), SystemP_FAILED);
        EXPECT_EQ(EventP_setBits(&gEvent, 0x80000000u), SystemP_FAILED);
        EXPECT_EQ(bits, 0xDEADu);
        // Fewer than 2 ticks passed, so no refused call waited its 10 ticks.
        EXPECT_EQ(ClockP_getTicks() < 2u, true);  // none of them waited

        EXPECT_EQ(EventP_setBits(&gEvent, 0x5), SystemP_SUCCESS);
        EXPECT_EQ(EventP_getBits(&gEvent, &bits), SystemP_SUCCESS);
        EXPECT_EQ(bits, 0x5u);
        EXPECT_EQ(EventP_getBits(&gEvent, &bits), SystemP_SUCCESS);  // reading changes nothing
        EXPECT_EQ(bits, 0x5u);

        const uint32_t k0 = ClockP_getTicks();
        // Waits for all of 0x3 and clears; bit 1 is not set in 0x5, so it times out after 4 ticks.
        EXPECT_EQ(EventP_waitBits(&gEvent, 0x3, 1, 1, 4, &bits), SystemP_TIMED_OUT);
        // A timed-out wait still reports the current bits.
        EXPECT_EQ(bits, 0x5u);
        EXPECT_EQ(ClockP_getTicks() - k0, 4u);
        // Any one of 0x3 is enough: it returns 0x5 and clears the waited bits, leaving 0x5 & ~0x3
        // = 0x4.
        EXPECT_EQ(EventP_waitBits(&gEvent, 0x3, 2, 0, 4, &bits), SystemP_SUCCESS);  // 2 clears as 1 does
        EXPECT_EQ(bits, 0x5u);
        EXPECT_EQ(EventP_getBits(&gEvent, &bits), SystemP_SUCCESS);
        EXPECT_EQ(bits, 0x4u);
        EXPECT_EQ(EventP_clearBits(&gEvent, 0x4), SystemP_SUCCESS);
        EXPECT_EQ(EventP_getBits(&gEvent, &bits), SystemP_SUCCESS);
        EXPECT_EQ(bits, 0x0u);
        EventP_destruct(&gEvent);
    });
}

SIM_TEST(RtosEvent, InterruptRoutinesSetAndClearThroughTheTimerTask)
{
    runInTask([] {
        ASSERT_EQ(EventP_construct(&gEvent), SystemP_SUCCESS);
        static int32_t setStatus;
        static uint32_t seenInIsr;
        onInterrupt([] {
            // A set from a routine passes through the timer task, so the bits read straight after
            // it are still 0.
            setStatus = EventP_setBits(&gEvent, 0x30);
            (void)EventP_getBits(&gEvent, &seenInIsr);
        });
        HwiP_post(kIntNum);
        EXPECT_EQ(setStatus, SystemP_SUCCESS);
        EXPECT_EQ(seenInIsr, 0u);  // not yet inside the routine
        uint32_t bits = 0;
        // A timeout of 0 succeeds because the timer task has already applied the set by the time
        // the post returns.
        EXPECT_EQ(EventP_waitBits(&gEvent, 0x10, 0, 0, 0, &bits), SystemP_SUCCESS);
        EXPECT_EQ(bits, 0x30u);
        onInterrupt([] { setStatus = EventP_clearBits(&gEvent, 0x10); });
        HwiP_post(kIntNum);
        EXPECT_EQ(setStatus, SystemP_SUCCESS);
        ClockP_sleepTicks(1);  // a clear asks for no switch: the timer task runs at the latest on the next tick
        EXPECT_EQ(EventP_getBits(&gEvent, &bits), SystemP_SUCCESS);
        EXPECT_EQ(bits, 0x20u);
    });
}

// --- log ---

namespace {

// The sink is slow enough that ticks (and time slices) fall inside lines.
void logLines(void *arg)
{
    const char *who = static_cast<const char *>(arg);
    for (int i = 0; i < 5; ++i) {
        DebugP_log("%s says: the quick brown fox jumps over the lazy dog %d\r\n", who, i);
        // A busy pause between lines, so the two tasks' lines interleave over time.
        for (int spin = 0; spin < 20000; ++spin) {
            __asm__ volatile("");
        }
    }
    // The task ends itself, as the porting layer requires of a task main that finishes.
    TaskP_exit();
}

}  // namespace

SIM_TEST(RtosLog, TwoTasksLoggingAtOnceProduceWholeLines)
{
    runInTask([] {
        static TaskP_Object tasks[2];
        static uint8_t stacks[2][8192] __attribute__((aligned(8)));
        // Static so the pointers passed as task arguments stay valid while the tasks run.
        static char names[2][2] = {"A", "B"};
        rtos::clearOutput();
        rtos::slowSink(true);
        vTaskSuspendAll();  // both exist before either runs
        for (int i = 0; i < 2; ++i) {
            TaskP_Params params;
            TaskP_Params_init(&params);
            params.stack = stacks[i];
            params.stackSize = sizeof stacks[i];
            // Above the test task's priority 2, so both run and share time slices while the test
            // task sleeps.
            params.priority = 3;
            params.args = names[i];
            params.taskMain = logLines;
            (void)TaskP_construct(&tasks[i], &params);
        }
        (void)xTaskResumeAll();
        ClockP_sleepTicks(200);
        rtos::slowSink(false);
        const std::string &out = rtos::output();
        size_t lines = 0;
        for (size_t start = 0; start < out.size();) {
            const size_t end = out.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            const std::string line = out.substr(start, end - start);
            // Each name is one letter and each count one digit, so every whole line has exactly
            // the length of the first.
            EXPECT_EQ(line.size(), std::strlen("A says: the quick brown fox jumps over the lazy dog 0")) << line;
            EXPECT_NE(line.find(" says: the quick brown fox jumps over the lazy dog "), std::string::npos) << line;
            start = end + 2;
            ++lines;
        }
        // Two tasks of five lines each give ten lines.
        EXPECT_EQ(lines, 10u);
    });
}

SIM_TEST(RtosLog, FirstLogInsideTheCriticalSectionLeavesItsMaskAlone)
{
    rtos::startUp();
    // The critical section is entered before the first log.
    const uintptr_t key = HwiP_disable();
    DebugP_log("first\r\n");  // creates the log mutex
    // Still 0xE0, the mask HwiP_disable set, after the first log creates its mutex inside the
    // critical section.
    EXPECT_EQ(Cpu_getBasepri(), 0xE0u);
    HwiP_restore(key);
    // Restoring the key brings the mask back to 0.
    EXPECT_EQ(Cpu_getBasepri(), 0u);
    EXPECT_EQ(rtos::output(), "first\r\n");
}
