/*
 * POSIX threads and message queues on the RTOS: a dispatcher thread sends
 * control messages through four one-message queues to four worker threads,
 * then tells them to exit; the main task waits for all five threads and
 * cleans up.
 */
#include <stdint.h>

#include <kernel/dpl/DebugP.h>

#include "FreeRTOS_POSIX.h"
#include "FreeRTOS_POSIX/errno.h"
#include "FreeRTOS_POSIX/mqueue.h"
#include "FreeRTOS_POSIX/pthread.h"
#include "FreeRTOS_POSIX/time.h"
#include "config.h"

#define NUM_WORKERS (4)
#define NUM_ITERATIONS (10)
#define MQUEUE_OPEN_FLAGS (0xA002) /* create, read and write */
#define THREAD_STACK_BYTES (4096U)
#define THREAD_PRIORITY (3)
#define LINE_END "\r\n"

/* The values travel as a single char; only CONTINUE and EXIT are ever sent, and the lower invalid
   value is only the worker's starting value. */
typedef enum {
    eMSG_LOWER_INAVLID = 0x00,
    eWORKER_CTRL_MSG_CONTINUE = 0x01,
    eWORKER_CTRL_MSG_EXIT = 0x02,
    eMSG_UPPER_INVALID = 0xFF
} ControlMessage;

typedef struct {
    pthread_t thread;
    /* Points at threadapisample_main's queues array, which stays valid because main joins this
       thread before returning. */
    mqd_t *queues;
} DispatcherThreadResources;

typedef struct {
    pthread_t thread;
    mqd_t queue;
} WorkerThreadResources;

/* A thread handle as a number for the log (handles are small thread numbers). */
static int threadId(pthread_t thread) { return (int)(uintptr_t)thread; }

/* Blocks on its own queue; any failed receive or message other than EXIT just loops, so the thread
   ends only on EXIT. */
static void *prvWorkerThread(void *pvArgs)
{
    WorkerThreadResources *self = (WorkerThreadResources *)pvArgs;
    char message = (char)eMSG_LOWER_INAVLID;

    DebugP_log("Worker mqueue #[%d] - start %s", (int)self->queue, LINE_END);
    for (;;) {
        if (mq_receive(self->queue, &message, 1, NULL) != 1) {
            continue;
        }
        if (message == (char)eWORKER_CTRL_MSG_CONTINUE) {
            DebugP_log("Worker thread #[%d] -- Received eWORKER_CTRL_MSG_CONTINUE %s", threadId(self->thread),
                       LINE_END);
        } else if (message == (char)eWORKER_CTRL_MSG_EXIT) {
            break;
        }
    }
    DebugP_log("Worker thread #[%d] -- Finished. Exit now. %s", threadId(self->thread), LINE_END);
    return NULL;
}

static void *prvDispatcherThread(void *pvArgs)
{
    DispatcherThreadResources *self = (DispatcherThreadResources *)pvArgs;
    char message = (char)eWORKER_CTRL_MSG_CONTINUE;
    struct timespec timeout;
    int i;

    DebugP_log("Dispatcher thread - start %s", LINE_END);
    /* The ten CONTINUE messages go round-robin by i % NUM_WORKERS, so workers 0 and 1 get three
       each and workers 2 and 3 get two each. */
    for (i = 0; i < NUM_ITERATIONS; i++) {
        (void)clock_gettime(CLOCK_REALTIME, &timeout);
        /* mq_timedsend takes an absolute CLOCK_REALTIME deadline, so the send gives up one second
           from now if the queue is still full. */
        timeout.tv_sec += 1;
        DebugP_log("Dispatcher iteration #[%d] -- Sending msg to worker mqueue #[%d]. %s", i,
                   (int)self->queues[i % NUM_WORKERS], LINE_END);
        if (mq_timedsend(self->queues[i % NUM_WORKERS], &message, 1, 0, &timeout) != 0) {
            DebugP_log("An acceptable failure -- dispatcher failed to send eWORKER_CTRL_MSG_CONTINUE to outbox ID: %x. "
                       "errno %d %s",
                       (unsigned)self->queues[i % NUM_WORKERS], errno, LINE_END);
        }
    }
    message = (char)eWORKER_CTRL_MSG_EXIT;
    /* These sends have no timeout: each one waits until its worker has room, so every worker does
       get EXIT. */
    for (i = 0; i < NUM_WORKERS; i++) {
        DebugP_log("Dispatcher [%d] -- Sending eWORKER_CTRL_MSG_EXIT to worker thread #[%d]. %s", i,
                   (int)self->queues[i], LINE_END);
        (void)mq_send(self->queues[i], &message, 1, 0);
    }
    return NULL;
}

void threadapisample_main(void *args)
{
    WorkerThreadResources workers[NUM_WORKERS] = {0};
    /* An entry left at 0 marks a queue that was never opened, so the cleanup loop skips it. */
    mqd_t queues[NUM_WORKERS] = {0};
    DispatcherThreadResources dispatcher = {0, queues};
    char queueName[] = "/qNode0";
    /* Sized for a single one-byte message per queue, matching the one-byte sends and receives. */
    struct mq_attr attr = {0, 1, 1, 0};
    int failed = 0;
    int iStatus;
    int i;

    (void)args;
    Drivers_open();
    Board_driversOpen();

    for (i = 0; i < NUM_WORKERS; i++) {
        queueName[5] = (char)('e' + i); /* /qNode0, /qNodf0, /qNodg0, /qNodh0 */
        queues[i] = mq_open(queueName, MQUEUE_OPEN_FLAGS, 0, &attr);
        /* On failure the entry is reset to 0 and the loop stops, so later queues stay 0 and no
           thread is started. */
        if (queues[i] == (mqd_t)-1) {
            queues[i] = 0;
            DebugP_log("Invalid inbox (mqueue) for worker. %s", LINE_END);
            failed = 1;
            break;
        }
        workers[i].queue = queues[i];
    }

    if (failed == 0) {
        pthread_attr_t threadAttr;
        struct sched_param schedParam = {0};
        schedParam.sched_priority = THREAD_PRIORITY;
        (void)pthread_attr_init(&threadAttr);
        (void)pthread_attr_setstacksize(&threadAttr, THREAD_STACK_BYTES);
        (void)pthread_attr_setschedparam(&threadAttr, &schedParam);
        /* All threads share one attribute set, and each worker gets a pointer to its own array
           entry, which lives until the joins below. */
        for (i = 0; i < NUM_WORKERS; i++) {
            iStatus = pthread_create(&workers[i].thread, &threadAttr, prvWorkerThread, &workers[i]);
            DebugP_assert(iStatus == 0);
        }
        iStatus = pthread_create(&dispatcher.thread, &threadAttr, prvDispatcherThread, &dispatcher);
        DebugP_assert(iStatus == 0);
        (void)pthread_attr_destroy(&threadAttr);
        /* The workers return only after EXIT, which the dispatcher sends last, so these joins also
           wait out the whole dispatch. */
        for (i = 0; i < NUM_WORKERS; i++) {
            iStatus = pthread_join(workers[i].thread, NULL);
            DebugP_assert(iStatus == 0);
        }
        iStatus = pthread_join(dispatcher.thread, NULL);
        DebugP_assert(iStatus == 0);
    }

    for (i = 0; i < NUM_WORKERS; i++) {
        if (queues[i] != 0) {
            /* Rebuilds the exact name this queue was opened under, so mq_unlink removes the right
               one. */
            queueName[5] = (char)('e' + i);
            (void)mq_close(queues[i]);
            (void)mq_unlink(queueName);
        }
    }

    /* The verdict depends only on whether every queue opened; failed timed sends are logged but
       count as acceptable. */
    if (failed != 0) {
        DebugP_log("Queues did not get initialized properly. Did not run demo. %s", LINE_END);
        DebugP_log("Some tests have failed!! %s", LINE_END);
    } else {
        DebugP_log("All tests have passed!! %s", LINE_END);
    }
    Board_driversClose();
    Drivers_close();
}
