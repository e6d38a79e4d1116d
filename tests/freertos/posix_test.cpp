// The POSIX layer on the RTOS kernel: threads with attributes and join,
// named message queues with their errors, timed sends on the real-time clock.
#include <cerrno>
#include <cstring>

#include <kernel/dpl/ClockP.h>

#include "FreeRTOS_POSIX.h"
#include "FreeRTOS_POSIX/errno.h"
#include "FreeRTOS_POSIX/mqueue.h"
#include "FreeRTOS_POSIX/pthread.h"
#include "FreeRTOS_POSIX/time.h"
#include "dpl_harness.h"
#include "semphr.h"
#include "sim/testing.h"
#include "task.h"

namespace {

struct mq_attr oneByte = {0, 1, 1, 0};

// The time `ns` nanoseconds after `at`.
struct timespec later(struct timespec at, long ns)
{
    at.tv_nsec += ns;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

void timedSendOnAFullQueue()
{
    const mqd_t q = mq_open("/full", 0xA002, 0, &oneByte);
    ASSERT_GT(q, 0);
    const char m = 1;
    ASSERT_EQ(mq_send(q, &m, 1, 0), 0);
    // A time between two ticks is not reached before the later one (1 ms each).
    const struct {
        long ns;
        uint32_t ticks;
    } cases[] = {{1, 1}, {250500000L, 251}};
    for (const auto &c : cases) {
        struct timespec now;
        ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
        const uint32_t from = ClockP_getTicks();
        const struct timespec until = later(now, c.ns);
        errno = 0;
        EXPECT_EQ(mq_timedsend(q, &m, 1, 0, &until), -1);
        EXPECT_EQ(errno, ETIMEDOUT);
        EXPECT_EQ(ClockP_getTicks() - from, c.ticks) << c.ns << " ns";
    }
    struct timespec at;
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &at), 0);
    const uint32_t start = ClockP_getTicks();
    at = later(at, 250000000L);  // 250 ms from now
    errno = 0;
    EXPECT_EQ(mq_timedsend(q, &m, 1, 0, &at), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    const uint32_t waited = ClockP_getTicks() - start;
    EXPECT_GE(waited, 250u);
    EXPECT_LE(waited, 251u);
    // A time already past: no wait at all.
    errno = 0;
    EXPECT_EQ(mq_timedsend(q, &m, 1, 0, &at), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_LE(ClockP_getTicks() - start - waited, 1u);
    // Not a time: refused.
    at.tv_nsec = 1000000000L;
    errno = 0;
    EXPECT_EQ(mq_timedsend(q, &m, 1, 0, &at), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(mq_close(q), 0);
    EXPECT_EQ(mq_unlink("/full"), 0);
}

void queueErrors()
{
    struct Case {
        const char *what;
        int result;
        int error;
    };
    struct mq_attr tooBig = {0, 1, 257, 0};
    struct mq_attr noRoom = {0, 0, 1, 0};
    struct mq_attr tooMany = {0, static_cast<long>(0x100000001LL), 1, 0};  // 2^32 + 1 where long has 64 bits
    // Items of 8 bytes (the length word and 4 bytes): 2^32 - 8 bytes of
    // items, more than the queue's block can hold beside its record.
    struct mq_attr past32Bits = {0, 0x1FFFFFFFL, 4, 0};
    const mqd_t q = mq_open("/q", 0xA002, 0, &oneByte);
    ASSERT_GT(q, 0);
    char buf[2] = {'x', 'y'};
    const Case cases[] = {
        {"name without slash", mq_open("q", 0xA002, 0, &oneByte), EINVAL},
        {"unknown flag", mq_open("/r", 0xA002 | 0x10, 0, &oneByte), EINVAL},
        {"no such queue", mq_open("/r", 0x0002), ENOENT},
        {"exclusive create of an existing one", mq_open("/q", 0xA802, 0, &oneByte), EEXIST},
        {"message too large for the layer", mq_open("/r", 0xA002, 0, &tooBig), EINVAL},
        {"no messages", mq_open("/r", 0xA002, 0, &noRoom), EINVAL},
        {"more messages than a queue can count", mq_open("/r", 0xA002, 0, &tooMany), EINVAL},
        {"queue larger than memory can address", mq_open("/r", 0xA002, 0, &past32Bits), ENOMEM},
        {"name too long", mq_open("/a-name-of-more-than-31-characters", 0xA002, 0, &oneByte), ENAMETOOLONG},
        {"send longer than a message", mq_send(q, buf, 2, 0), EMSGSIZE},
        {"send on a closed descriptor", mq_send(99, buf, 1, 0), EBADF},
        {"close of a bad descriptor", mq_close(0), EBADF},
        {"unlink of an unknown name", mq_unlink("/nothing"), ENOENT},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.result, -1) << c.what;
    }
    // errno after each call, one by one (the table above ran them all).
    errno = 0;
    EXPECT_EQ(mq_open("/r", 0x0002), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(mq_open("/q", 0xA802, 0, &oneByte), -1);
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_EQ(mq_send(q, buf, 2, 0), -1);
    EXPECT_EQ(errno, EMSGSIZE);
    errno = 0;
    EXPECT_EQ(mq_receive(q, buf, 0, nullptr), -1);
    EXPECT_EQ(errno, EMSGSIZE);
    errno = 0;
    EXPECT_EQ(mq_open("/r", 0xA002, 0, &tooMany), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(mq_open("/r", 0xA002, 0, &past32Bits), -1);
    EXPECT_EQ(errno, ENOMEM);
    errno = 0;
    EXPECT_EQ(mq_close(77), -1);
    EXPECT_EQ(errno, EBADF);

    // A write-only descriptor cannot receive; a second open shares the queue,
    // which outlives its name until the last descriptor closes.
    const mqd_t w = mq_open("/q", 0x0001);
    ASSERT_GT(w, 0);
    EXPECT_EQ(mq_send(w, "k", 1, 0), 0);
    errno = 0;
    EXPECT_EQ(mq_receive(w, buf, 1, nullptr), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(mq_unlink("/q"), 0);
    EXPECT_EQ(mq_open("/q", 0x0002), -1) << "the name is gone";
    unsigned prio = 9;
    EXPECT_EQ(mq_receive(q, buf, 1, &prio), 1);
    EXPECT_EQ(buf[0], 'k');
    EXPECT_EQ(prio, 0u);
    EXPECT_EQ(mq_close(w), 0);
    EXPECT_EQ(mq_close(q), 0);
    EXPECT_EQ(mq_close(q), -1) << "closed twice";
}

int gOrder[4];
int gSteps;

void *record(void *arg)
{
    gOrder[gSteps++] = *static_cast<int *>(arg);
    return arg;
}

void threadsRunAtTheirPriorityAndJoin()
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    EXPECT_EQ(pthread_attr_setstacksize(&attr, 16u), EINVAL);
    EXPECT_EQ(pthread_attr_setstacksize(&attr, 4096u), 0);
    struct sched_param p = {};
    p.sched_priority = static_cast<int>(configMAX_PRIORITIES);
    EXPECT_EQ(pthread_attr_setschedparam(&attr, &p), EINVAL);
    static int ids[2] = {1, 2};
    pthread_t urgent, lowly;
    p.sched_priority = 5;  // more urgent than this task (2): runs at once
    ASSERT_EQ(pthread_attr_setschedparam(&attr, &p), 0);
    ASSERT_EQ(pthread_create(&urgent, &attr, record, &ids[0]), 0);
    EXPECT_EQ(gSteps, 1);
    p.sched_priority = 1;  // less urgent: runs when this task waits
    ASSERT_EQ(pthread_attr_setschedparam(&attr, &p), 0);
    ASSERT_EQ(pthread_create(&lowly, &attr, record, &ids[1]), 0);
    EXPECT_EQ(gSteps, 1);
    EXPECT_EQ(pthread_attr_destroy(&attr), 0);
    void *result = nullptr;
    EXPECT_EQ(pthread_join(lowly, &result), 0);
    EXPECT_EQ(result, &ids[1]);
    EXPECT_EQ(pthread_join(urgent, &result), 0);
    EXPECT_EQ(result, &ids[0]);
    EXPECT_EQ(gSteps, 2);
    EXPECT_EQ(gOrder[0], 1);
    EXPECT_EQ(gOrder[1], 2);
}

void *nothing(void *arg) { return arg; }

// A handle kept past its join names no thread, even where a later thread
// took the joined one's memory.
void joinedHandlesNameNoThread()
{
    static int ids[2] = {1, 2};
    pthread_t first, second;
    void *result = nullptr;
    ASSERT_EQ(pthread_create(&first, nullptr, nothing, &ids[0]), 0);
    ASSERT_EQ(pthread_join(first, &result), 0);
    ASSERT_EQ(pthread_create(&second, nullptr, nothing, &ids[1]), 0);
    result = nullptr;
    EXPECT_EQ(pthread_join(first, &result), ESRCH);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(pthread_join(second, &result), 0);
    EXPECT_EQ(result, &ids[1]);
    EXPECT_EQ(pthread_join(second, &result), ESRCH);
}

SemaphoreHandle_t gRelease;
int gFirstJoin = -1;
void *gFirstResult;

void *waitForRelease(void *arg)
{
    (void)xSemaphoreTake(gRelease, portMAX_DELAY);
    return arg;
}

void *joinWaiting(void *arg)
{
    gFirstJoin = pthread_join(*static_cast<pthread_t *>(arg), &gFirstResult);
    return nullptr;
}

// A thread another thread is joining is refused to a second join at once;
// the first join still gets its result when the thread ends.
void aThreadBeingJoinedIsNotJoinedAgain()
{
    static StaticSemaphore_t releaseBuf;
    gRelease = xSemaphoreCreateBinaryStatic(&releaseBuf);
    static int id = 3;
    static pthread_t waiting;
    pthread_t joiner;
    ASSERT_EQ(pthread_create(&waiting, nullptr, waitForRelease, &id), 0);
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    struct sched_param p = {};
    p.sched_priority = 5;  // runs at once and waits in its join
    ASSERT_EQ(pthread_attr_setschedparam(&attr, &p), 0);
    ASSERT_EQ(pthread_create(&joiner, &attr, joinWaiting, &waiting), 0);
    EXPECT_EQ(gFirstJoin, -1);
    void *result = &attr;
    const TickType_t before = xTaskGetTickCount();
    EXPECT_EQ(pthread_join(waiting, &result), ESRCH);
    EXPECT_EQ(xTaskGetTickCount(), before) << "the second join waited";
    EXPECT_EQ(result, static_cast<void *>(&attr));
    (void)xSemaphoreGive(gRelease);
    EXPECT_EQ(pthread_join(joiner, &result), 0);
    EXPECT_EQ(gFirstJoin, 0);
    EXPECT_EQ(gFirstResult, &id);
}

}  // namespace

SIM_TEST(Posix, AThreadBeingJoinedIsNotJoinedAgain) { rtos::runInTask(aThreadBeingJoinedIsNotJoinedAgain); }

SIM_TEST(Posix, JoinedHandlesNameNoThread) { rtos::runInTask(joinedHandlesNameNoThread); }

SIM_TEST(Posix, TimedSendOnAFullQueueTimesOutAtTheTimeAsked) { rtos::runInTask(timedSendOnAFullQueue); }

SIM_TEST(Posix, QueueErrorsAndLifetime) { rtos::runInTask(queueErrors); }

SIM_TEST(Posix, ThreadsRunAtTheirPriorityAndJoin) { rtos::runInTask(threadsRunAtTheirPriorityAndJoin); }
