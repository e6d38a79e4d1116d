// Bare-metal semaphores and task yield.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#include <kernel/nortos/dpl/common/ClockP_nortos.h>

#include "sim/testing.h"

extern "C" void TaskP_yield(void);

namespace {

void startClock()
{
    HwiP_init();
    ClockP_init();
    HwiP_enable();
}

// Takes without waiting until the count is used up: the available count.
uint32_t drain(SemaphoreP_Object *sem)
{
    uint32_t n = 0;
    while (SemaphoreP_pend(sem, SystemP_NO_WAIT_TICKS) == SystemP_SUCCESS && n < 100u) {
        n++;
    }
    return n;
}

SemaphoreP_Object gSem;
void postFromTimer(ClockP_Object *, void *) { SemaphoreP_post(&gSem); }

}  // namespace

SIM_TEST(SemaphoreP, ParamsDefaultsAndConstruct)
{
    SemaphoreP_Params p;
    SemaphoreP_Params_init(&p);
    EXPECT_EQ(p.type, SemaphoreP_TYPE_BINARY);
    EXPECT_EQ(p.initCount, 0u);
    EXPECT_EQ(p.maxCount, 1u);
    startClock();
    SemaphoreP_Object sem;
    p.type = SemaphoreP_TYPE_COUNTING;
    p.initCount = 3u;
    p.maxCount = 5u;
    EXPECT_EQ(SemaphoreP_construct(&sem, &p), SystemP_SUCCESS);
    EXPECT_EQ(drain(&sem), 3u);
    SemaphoreP_destruct(&sem);
}

SIM_TEST(SemaphoreP, InitialAndMaximumCounts)
{
    startClock();
    struct Case {
        bool binary;
        uint32_t init;
        uint32_t max;
        uint32_t startsAt;
        uint32_t afterThreePosts;
    };
    const Case cases[] = {
        {true, 3u, 0u, 1u, 1u},   // only bit 0 of a binary's count counts
        {true, 2u, 0u, 0u, 1u},   // two or more posts leave a binary at 1
        {false, 0u, 0u, 0u, 1u},  // maximum 0 behaves as 1
        {false, 5u, 2u, 2u, 2u},  // initial count above the maximum starts at it
        {false, 1u, 10u, 1u, 3u},
    };
    for (const Case &c : cases) {
        SemaphoreP_Object sem;
        if (c.binary) {
            EXPECT_EQ(SemaphoreP_constructBinary(&sem, c.init), SystemP_SUCCESS);
        } else {
            EXPECT_EQ(SemaphoreP_constructCounting(&sem, c.init, c.max), SystemP_SUCCESS);
        }
        EXPECT_EQ(drain(&sem), c.startsAt) << "init " << c.init << " max " << c.max;
        SemaphoreP_post(&sem);
        SemaphoreP_post(&sem);
        SemaphoreP_post(&sem);
        EXPECT_EQ(drain(&sem), c.afterThreePosts) << "init " << c.init << " max " << c.max;
    }
}

SIM_TEST(SemaphoreP, PendWithoutTimeoutReturnsAtOnce)
{
    startClock();
    SemaphoreP_Object sem;
    (void)SemaphoreP_constructBinary(&sem, 0u);
    const uint32_t ticks = ClockP_getTicks();
    EXPECT_EQ(SemaphoreP_pend(&sem, SystemP_NO_WAIT_TICKS), SystemP_TIMED_OUT);
    EXPECT_EQ(ClockP_getTicks(), ticks);
}

SIM_TEST(SemaphoreP, TimedPendTimesOutAfterFourToFiveTicks)
{
    startClock();
    SemaphoreP_Object sem;
    (void)SemaphoreP_constructBinary(&sem, 0u);
    for (int i = 0; i < 3; i++) {
        const uint64_t t0 = ClockP_getTimeUsec();
        EXPECT_EQ(SemaphoreP_pend(&sem, 5u), SystemP_TIMED_OUT);
        const uint64_t waited = ClockP_getTimeUsec() - t0;
        EXPECT_GE(waited, 4000u);
        EXPECT_LE(waited, 5020u);
        ClockP_usleep(300u);  // start the next wait elsewhere in a tick
    }
}

SIM_TEST(SemaphoreP, TimedPendSucceedsWhenAPostArrivesFirst)
{
    startClock();
    (void)SemaphoreP_constructBinary(&gSem, 0u);
    ClockP_Object timer;
    ClockP_Params p;
    ClockP_Params_init(&p);
    p.timeout = 3u;
    p.callback = postFromTimer;
    p.start = 1u;
    const uint32_t started = ClockP_getTicks();
    (void)ClockP_construct(&timer, &p);
    EXPECT_EQ(SemaphoreP_pend(&gSem, 10u), SystemP_SUCCESS);
    EXPECT_EQ(ClockP_getTicks(), started + 3u);
    // Waiting forever ends with the next post too.
    ClockP_start(&timer);
    EXPECT_EQ(SemaphoreP_pend(&gSem, SystemP_WAIT_FOREVER_TICKS), SystemP_SUCCESS);
    EXPECT_EQ(ClockP_getTicks(), started + 6u);
    // The pends' own timers are gone once they return.
    EXPECT_EQ(gClockCtrl.list, nullptr);
}

SIM_TEST(SemaphoreP, MutexIsRecursiveAndFreedByAsManyPosts)
{
    startClock();
    SemaphoreP_Object m;
    EXPECT_EQ(SemaphoreP_constructMutex(&m), SystemP_SUCCESS);
    // The record's words: type, maximum, count, nesting.
    const uint32_t *words = reinterpret_cast<const uint32_t *>(&m);
    struct Step {
        bool pend;
        uint32_t count;
        uint32_t nest;
    };
    const Step steps[] = {
        {false, 1u, 0u},  // a post to a free mutex changes nothing
        {true, 0u, 1u},   {true, 0u, 2u},  // taken twice (the second at once: one thread)
        {false, 0u, 1u},                   // one post: still held
        {false, 1u, 0u},                   // the second post frees it
        {false, 1u, 0u},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
        if (steps[i].pend) {
            EXPECT_EQ(SemaphoreP_pend(&m, SystemP_WAIT_FOREVER_TICKS), SystemP_SUCCESS) << i;
        } else {
            SemaphoreP_post(&m);
        }
        EXPECT_EQ(words[0], static_cast<uint32_t>(SemaphoreP_TYPE_MUTEX));
        EXPECT_EQ(words[2], steps[i].count) << "step " << i;
        EXPECT_EQ(words[3], steps[i].nest) << "step " << i;
    }
}

SIM_TEST(TaskP, YieldReturnsAtOnce)
{
    const sim::Time t0 = sim::Machine::instance().bus().now();
    TaskP_yield();
    EXPECT_LT(sim::Machine::instance().bus().now() - t0, sim::microseconds(1));
}
