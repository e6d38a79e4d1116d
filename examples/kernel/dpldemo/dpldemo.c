/*
 * The bare-metal porting layer at work: a periodic software timer whose
 * callback runs in the tick interrupt, timed semaphore waits (one that times
 * out, one that a timer callback ends) and, at the end, a failed assertion
 * with its report on the console.
 */
#include <stdint.h>
#include <stdio.h>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

/* The 1 ms tick on SysTick at 160 MHz. */
ClockP_Config gClockConfig = {0xE000E010U, 15U, 160000000U, 1U, 1000U};

/* Log output goes to the debugger console. */
void putchar_(char c) { (void)putchar((unsigned char)c); }

#define TIMER_PERIOD_TICKS (10U)
#define TIMER_RUNS (3U)

static SemaphoreP_Object gDone;
static volatile uint32_t gRuns;
static volatile uint32_t gLastRunTick;

static void onTimer(ClockP_Object *obj, void *args)
{
    (void)obj;
    (void)args;
    gRuns++;
    gLastRunTick = ClockP_getTicks();
    if (gRuns == TIMER_RUNS) {
        SemaphoreP_post(&gDone);
    }
}

/* Fails on purpose: the report names this module, this function and the line. */
static void checkTimerRuns(uint32_t expected)
{
    DebugP_assert(gRuns == expected);
}

static void dplStart(void)
{
    HwiP_init();
    (void)DebugP_logZoneEnable(DebugP_ZONE_ERROR);
    (void)DebugP_logZoneEnable(DebugP_ZONE_WARNING);
    ClockP_init();
    HwiP_enable();
}

int main(void)
{
    ClockP_Object timer;
    ClockP_Params params;
    uint64_t t0;
    uint32_t start;
    int32_t status;

    dplStart();
    DebugP_log("dpldemo: tick of %u us running\r\n", (unsigned)ClockP_ticksToUsec(1U));
    (void)SemaphoreP_constructBinary(&gDone, 0U);

    t0 = ClockP_getTimeUsec();
    status = SemaphoreP_pend(&gDone, 5U);
    DebugP_log("wait of 5 ticks with nothing posted: %s after %u us\r\n",
               (status == SystemP_TIMED_OUT) ? "timed out" : "succeeded", (unsigned)(ClockP_getTimeUsec() - t0));

    ClockP_Params_init(&params);
    params.timeout = TIMER_PERIOD_TICKS;
    params.period = TIMER_PERIOD_TICKS;
    params.callback = onTimer;
    start = ClockP_getTicks();
    params.start = 1U;
    (void)ClockP_construct(&timer, &params);
    status = SemaphoreP_pend(&gDone, 100U);
    ClockP_stop(&timer);
    DebugP_log("timer callback ran %u times, every %u ticks; the wait of up to 100 ticks %s after %u ticks\r\n",
               (unsigned)gRuns, (unsigned)TIMER_PERIOD_TICKS,
               (status == SystemP_SUCCESS) ? "succeeded" : "timed out", (unsigned)(gLastRunTick - start));
    DebugP_logInfo("not shown: the information zone is off\r\n");
    ClockP_destruct(&timer);
    SemaphoreP_destruct(&gDone);

    DebugP_log("expecting one more timer run than there were:\r\n");
    checkTimerRuns(TIMER_RUNS + 1U);
    return 0;
}
