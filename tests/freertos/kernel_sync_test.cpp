// The kernel's semaphores, mutexes, queues and event groups on the
// simulated core, from tasks and from interrupt routines.
#include "FreeRTOS.h"
#include "event_groups.h"
#include "kernel_harness.h"
#include "queue.h"
#include "semphr.h"
#include "sim/testing.h"
#include "task.h"

using namespace harness;

namespace {

// Interrupt line the tests bind a routine to with onLine and raise from a task with post.
constexpr uint32_t kLine = 7;

// The task bodies are captureless lambdas used as plain function pointers, so the kernel objects
// they share with the test live in these globals; each test creates the object it uses before
// spawning tasks.
StaticSemaphore_t gMutexBuffer;
SemaphoreHandle_t gMutex;
StaticQueue_t gQueueBuffer;
// Room for four uint32_t items; the one-place queue of receiversTakeInTurn uses only the first.
uint32_t gQueueStorage[4];
QueueHandle_t gQueue;
StaticEventGroup_t gGroupBuffer;
EventGroupHandle_t gGroup;

// Spins on the tick count instead of blocking, so the caller stays ready and keeps the core from
// every lower-priority task until the tick arrives; it returns at once if the count has already
// reached it.
void busyUntil(TickType_t tick)
{
    while (xTaskGetTickCount() < tick) {
    }
}

}  // namespace

SIM_TEST(KernelSync, SemaphoreCreationChecksItsCounts)
{
    StaticSemaphore_t buffer;
    // A maximum count of zero is refused.
    EXPECT_EQ(xSemaphoreCreateCountingStatic(0, 0, &buffer), nullptr);
    // An initial count of 3 above the maximum of 2 is refused.
    EXPECT_EQ(xSemaphoreCreateCountingStatic(2, 3, &buffer), nullptr);
    SemaphoreHandle_t counting = xSemaphoreCreateCountingStatic(3, 2, &buffer);
    ASSERT_NE(counting, nullptr);
    EXPECT_EQ(uxSemaphoreGetCount(counting), 2u);
    // The count goes from 2 to its maximum of 3.
    EXPECT_EQ(xSemaphoreGive(counting), pdPASS);
    EXPECT_EQ(xSemaphoreGive(counting), pdFAIL);  // full: fails without waiting
    EXPECT_EQ(uxSemaphoreGetCount(counting), 3u);

    StaticSemaphore_t binaryBuffer;
    SemaphoreHandle_t binary = xSemaphoreCreateBinaryStatic(&binaryBuffer);
    EXPECT_EQ(uxSemaphoreGetCount(binary), 0u);  // starts empty
    // With 0 ticks to wait, the take fails at once on the empty semaphore.
    EXPECT_EQ(xSemaphoreTake(binary, 0), pdFAIL);
    EXPECT_EQ(xSemaphoreCreateBinaryStatic(nullptr), nullptr);
}

namespace {

// A holder at priority 1 takes the mutex (tracing `taken` when not 0),
// busy-waits to each tick of `marks` tracing its priority there, gives the
// mutex back and traces its priority once more; the waiters come and go
// meanwhile.
struct Holder {
    // Value traced right after the take; 0 means no trace.
    int taken;
    // Ticks, in ascending order, at which the holder traces its current priority.
    std::vector<TickType_t> marks;
};
// The holder's captureless body reaches its Holder through this pointer; it points at the caller's
// local Holder, which lives as long as the run() call in holderTracesItsPriority.
const Holder *gHolder;

struct Waiter {
    const char *name;
    UBaseType_t priority;
    // Must be captureless, so a waiter's body reaches shared state only through globals.
    TaskFunction_t body;
};

// Waiters are spawned before the holder, and the tests give every waiter a priority above 1. The
// holder therefore runs only once they are all delayed, takes the free mutex at tick 0, and the
// waiters find it held when they wake.
void holderTracesItsPriority(const Holder &holder, const std::vector<Waiter> &waiters)
{
    install();
    gMutex = xSemaphoreCreateMutexStatic(&gMutexBuffer);
    gHolder = &holder;
    for (const Waiter &w : waiters) {
        spawn(w.name, w.priority, w.body);
    }
    // Priority 1 makes the holder the least urgent task, so any higher priority it traces can only
    // come from inheritance.
    spawn("holder", 1, [](void *) {
        // 0 ticks: the mutex is free when the holder first runs, because every waiter is still
        // delayed.
        EXPECT_EQ(xSemaphoreTake(gMutex, 0), pdPASS);
        if (gHolder->taken != 0) {
            trace(gHolder->taken);
        }
        for (const TickType_t mark : gHolder->marks) {
            busyUntil(mark);
            trace(static_cast<int>(uxTaskPriorityGet(nullptr)));
        }
        EXPECT_EQ(xSemaphoreGive(gMutex), pdPASS);
        // Traced after the give, once the inherited priority has dropped back to 1.
        trace(static_cast<int>(uxTaskPriorityGet(nullptr)));
        vTaskEndScheduler();
    });
    run();
}

}  // namespace

// The holder of a mutex runs at the priority of its most urgent waiter
// until it gives the mutex back; tasks in between do not preempt it.
SIM_TEST(KernelSync, MutexHolderInheritsTheWaitersPriority)
{
    // Trace 10 at the take. At tick 1 "high" blocks on the mutex and raises the holder to 5, so
    // "mid" (3), ready at tick 2, cannot run. At tick 5 the holder traces 5, and its give hands
    // the mutex to "high" (21). Then "mid" (30) runs, and finally the holder traces 1.
    const Holder holder{10, {5}};
    holderTracesItsPriority(holder, {
                                        {"high", 5,
                                         [](void *) {
                                             vTaskDelay(1);
                                             trace(20);
                                             (void)xSemaphoreTake(gMutex, portMAX_DELAY);
                                             trace(21);
                                             // The mutex now names the task that received it from
                                             // the give.
                                             EXPECT_EQ(xSemaphoreGetMutexHolder(gMutex), xTaskGetCurrentTaskHandle());
                                             vTaskSuspend(nullptr);  // keeps the mutex
                                         }},
                                        {"mid", 3,
                                         [](void *) {
                                             vTaskDelay(2);
                                             trace(30);
                                             // Only the holder may give a mutex, so the give by
                                             // "mid" fails.
                                             EXPECT_EQ(xSemaphoreGive(gMutex), pdFAIL);  // not the holder
                                             vTaskSuspend(nullptr);
                                         }},
                                    });
    EXPECT_EQ(events(), (std::vector<int>{10, 20, 5, 21, 30, 1}));
}

// A waiter that gives up leaves the holder with the priority of the
// waiters that remain.
SIM_TEST(KernelSync, InheritedPriorityFallsBackWhenTheWaiterTimesOut)
{
    // At tick 1 both waiters block and the holder runs at 6. "impatient" gives up at tick 4 (1 +
    // 3) and traces 60, which drops the holder to 4, the priority of "patient"; the trace at tick
    // 6 shows that 4.
    const Holder holder{0, {2, 6}};
    holderTracesItsPriority(holder, {
                                        {"impatient", 6,
                                         [](void *) {
                                             vTaskDelay(1);
                                             // Waits 3 ticks, from tick 1 to tick 4, while the
                                             // holder spins to tick 6 without giving.
                                             EXPECT_EQ(xSemaphoreTake(gMutex, 3), pdFAIL);
                                             trace(60);
                                             vTaskSuspend(nullptr);
                                         }},
                                        {"patient", 4,
                                         [](void *) {
                                             vTaskDelay(1);
                                             (void)xSemaphoreTake(gMutex, portMAX_DELAY);
                                             trace(40);
                                             vTaskSuspend(nullptr);
                                         }},
                                    });
    EXPECT_EQ(events(), (std::vector<int>{6, 60, 4, 40, 1}));
}

SIM_TEST(KernelSync, RecursiveMutexIsFreeAfterAsManyGivesAsTakes)
{
    install();
    gMutex = xSemaphoreCreateRecursiveMutexStatic(&gMutexBuffer);
    // Priority 3 lets "other" preempt "owner" (2) the moment the mutex comes free.
    spawn("other", 3, [](void *) {
        vTaskDelay(1);
        // At tick 1 the owner holds three levels; this 2-tick wait ends at tick 3, before the
        // owner gives at tick 4.
        EXPECT_EQ(xSemaphoreTakeRecursive(gMutex, 2), pdFAIL);
        trace(1);
        EXPECT_EQ(xSemaphoreTakeRecursive(gMutex, portMAX_DELAY), pdPASS);
        trace(2);
        vTaskEndScheduler();
    });
    spawn("owner", 2, [](void *) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(xSemaphoreTakeRecursive(gMutex, 0), pdPASS);
        }
        // Spins past tick 3, so "other" first times out and then blocks without a limit.
        busyUntil(4);
        EXPECT_EQ(xSemaphoreGiveRecursive(gMutex), pdPASS);
        EXPECT_EQ(xSemaphoreGiveRecursive(gMutex), pdPASS);
        trace(3);
        EXPECT_EQ(xSemaphoreGiveRecursive(gMutex), pdPASS);  // now free: "other" takes it at once
        // The expected events hold no 4: "other" runs on the third give and ends the scheduler
        // before the owner resumes.
        trace(4);
        EXPECT_EQ(xSemaphoreGiveRecursive(gMutex), pdFAIL);
        vTaskSuspend(nullptr);
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{1, 3, 2}));
}

SIM_TEST(KernelSync, MutexesWorkBeforeTheSchedulerStarts)
{
    // No install or run: the scheduler never starts in this test, yet take and give work on the
    // mutex.
    gMutex = xSemaphoreCreateRecursiveMutexStatic(&gMutexBuffer);
    // The mutex is free, so neither take waits despite portMAX_DELAY.
    EXPECT_EQ(xSemaphoreTakeRecursive(gMutex, portMAX_DELAY), pdPASS);
    EXPECT_EQ(xSemaphoreTakeRecursive(gMutex, portMAX_DELAY), pdPASS);
    EXPECT_EQ(xSemaphoreGiveRecursive(gMutex), pdPASS);
    EXPECT_EQ(xSemaphoreGiveRecursive(gMutex), pdPASS);
    // Two gives match the two takes, so the mutex has no holder and is available again.
    EXPECT_EQ(xSemaphoreGetMutexHolder(gMutex), nullptr);
    EXPECT_EQ(uxSemaphoreGetCount(gMutex), 1u);
}

SIM_TEST(KernelSync, QueueKeepsOrderFrontBackOverwriteAndPeek)
{
    install();
    // Four uint32_t items, kept in the global storage.
    gQueue = xQueueCreateStatic(4, sizeof(uint32_t), reinterpret_cast<uint8_t *>(gQueueStorage), &gQueueBuffer);
    spawn("user", 2, [](void *) {
        uint32_t v = 1;
        EXPECT_EQ(xQueueSend(gQueue, &v, 0), pdPASS);
        v = 2;
        EXPECT_EQ(xQueueSendToBack(gQueue, &v, 0), pdPASS);
        v = 0;
        // Sent to the front, 0 goes ahead of 1 and 2, giving the order 0, 1, 2, 3 once 3 is sent.
        EXPECT_EQ(xQueueSendToFront(gQueue, &v, 0), pdPASS);
        v = 3;
        EXPECT_EQ(xQueueSend(gQueue, &v, 0), pdPASS);
        EXPECT_EQ(uxQueueSpacesAvailable(gQueue), 0u);
        const TickType_t k0 = xTaskGetTickCount();
        // The full queue makes the send wait its 3 ticks and then report full.
        EXPECT_EQ(xQueueSend(gQueue, &v, 3), errQUEUE_FULL);
        EXPECT_EQ(xTaskGetTickCount() - k0, 3u);
        // Peek copies the front item without removing it, so the receive loop still starts with 0.
        EXPECT_EQ(xQueuePeek(gQueue, &v, 0), pdPASS);
        EXPECT_EQ(v, 0u);
        for (uint32_t want = 0; want < 4; ++want) {
            EXPECT_EQ(xQueueReceive(gQueue, &v, 0), pdPASS);
            EXPECT_EQ(v, want);
        }
        // The empty queue makes the receive wait 2 ticks and then report empty.
        EXPECT_EQ(xQueueReceive(gQueue, &v, 2), errQUEUE_EMPTY);

        // Static so the queue's control block and storage outlive this body's stack frame.
        static StaticQueue_t oneBuffer;
        static uint32_t oneStorage;
        QueueHandle_t one = xQueueCreateStatic(1, sizeof(uint32_t), reinterpret_cast<uint8_t *>(&oneStorage), &oneBuffer);
        v = 7;
        (void)xQueueOverwrite(one, &v);
        v = 8;
        (void)xQueueOverwrite(one, &v);
        EXPECT_EQ(uxQueueMessagesWaiting(one), 1u);
        EXPECT_EQ(xQueueReceive(one, &v, 0), pdPASS);
        EXPECT_EQ(v, 8u);
        vTaskEndScheduler();
    });
    run();
}

namespace {

// Three receivers wait on a one-place queue (each after its delay), then a
// sender (after its delay) sends 1, 2 and 3; each receiver traces its id
// times 10 plus the value it got.
struct Receiver {
    int id;
    UBaseType_t priority;
    // Ticks to delay before blocking on the queue; 0 blocks at once.
    TickType_t delay;
};
// The sender's delay, passed through a global because the sender's body captures nothing.
TickType_t gSenderDelay;

void receiversTakeInTurn(const Receiver (&receivers)[3], TickType_t senderDelay)
{
    install();
    // One place, so each send that meets a waiting receiver is taken by it before the sender can
    // send the next item.
    gQueue = xQueueCreateStatic(1, sizeof(uint32_t), reinterpret_cast<uint8_t *>(gQueueStorage), &gQueueBuffer);
    gSenderDelay = senderDelay;
    for (const Receiver &r : receivers) {
        // Each receiver gets the address of its own array element, so the array must outlive
        // run(); the tests pass static arrays.
        spawn("receiver", r.priority, [](void *arg) {
            const Receiver &self = *static_cast<const Receiver *>(arg);
            if (self.delay != 0) {
                vTaskDelay(self.delay);
            }
            uint32_t v = 0;
            (void)xQueueReceive(gQueue, &v, portMAX_DELAY);
            // For example, receiver 3 receiving 1 traces 31.
            trace(self.id * 10 + static_cast<int>(v));
            vTaskSuspend(nullptr);
        }, const_cast<Receiver *>(&r));
    }
    // Priority 1, below every receiver, so each woken receiver preempts the sender and traces
    // before the next send.
    spawn("sender", 1, [](void *) {
        if (gSenderDelay != 0) {
            vTaskDelay(gSenderDelay);
        }
        for (uint32_t v = 1; v <= 3; ++v) {
            (void)xQueueSend(gQueue, &v, portMAX_DELAY);
        }
        vTaskEndScheduler();
    });
    run();
}

}  // namespace

SIM_TEST(KernelSync, WaitingReceiversAndSendersAreServedMostUrgentFirst)
{
    static const Receiver receivers[3] = {{1, 3, 0}, {3, 5, 0}, {2, 4, 0}};
    // All receivers block at tick 0 before the sender runs. The sends go to priority 5 (id 3),
    // then 4 (id 2), then 3 (id 1).
    receiversTakeInTurn(receivers, 0);
    EXPECT_EQ(events(), (std::vector<int>{31, 22, 13}));
}

// Receivers of equal priority block in the order of their delays: 2, 3, 1.
SIM_TEST(KernelSync, WaitersOfEqualPriorityAreServedInTheOrderTheyCame)
{
    static const Receiver receivers[3] = {{1, 3, 3}, {2, 3, 1}, {3, 3, 2}};
    // The sender waits 10 ticks, so all three receivers, blocking at ticks 1, 2 and 3, are waiting
    // before the first send.
    receiversTakeInTurn(receivers, 10);
    EXPECT_EQ(events(), (std::vector<int>{21, 32, 13}));
}

SIM_TEST(KernelSync, RegistryNamesObjectsUntilTheyAreDeleted)
{
    StaticSemaphore_t a;
    StaticSemaphore_t b;
    SemaphoreHandle_t sa = xSemaphoreCreateBinaryStatic(&a);
    SemaphoreHandle_t sb = xSemaphoreCreateBinaryStatic(&b);
    vQueueAddToRegistry(sa, "first");
    vQueueAddToRegistry(sb, "second");
    EXPECT_STREQ(pcQueueGetName(sa), "first");
    // Adding a handle that is already in the registry gives it the new name.
    vQueueAddToRegistry(sa, "renamed");
    EXPECT_STREQ(pcQueueGetName(sa), "renamed");
    // Deleting the semaphore takes it out of the registry, so its name is no longer found.
    vSemaphoreDelete(sa);
    EXPECT_EQ(pcQueueGetName(sa), nullptr);
    EXPECT_STREQ(pcQueueGetName(sb), "second");
    // A full registry drops further names; the objects still work.
    static StaticSemaphore_t many[configQUEUE_REGISTRY_SIZE];
    // "second" still takes a slot, so configQUEUE_REGISTRY_SIZE new objects are at least one more
    // than the free slots, and the last one is left unnamed.
    SemaphoreHandle_t last = nullptr;
    for (StaticSemaphore_t &m : many) {
        last = xSemaphoreCreateBinaryStatic(&m);
        vQueueAddToRegistry(last, "many");
    }
    EXPECT_EQ(pcQueueGetName(last), nullptr);
    // The unnamed binary semaphore starts empty, so the give succeeds as on any other.
    EXPECT_EQ(xSemaphoreGive(last), pdPASS);
}

namespace {

// One flag per send from the routine, so the poster can tell which send woke a task.
BaseType_t gWoken[3];

void queueIsr()
{
    uint32_t v = 41;
    (void)xQueueSendFromISR(gQueue, &v, &gWoken[0]);
    v = 42;
    (void)xQueueSendFromISR(gQueue, &v, &gWoken[1]);
    BaseType_t dummy = pdFALSE;
    trace(xSemaphoreTakeFromISR(gMutex, &dummy) == pdFAIL ? 1 : -1);  // empty: no waiting in a routine
    // Switches to the readied receiver (priority 4) as the routine returns, so it traces 41 and 42
    // before the poster traces 2.
    portYIELD_FROM_ISR(gWoken[0] | gWoken[1]);
}

}  // namespace

SIM_TEST(KernelSync, InterruptRoutinesWakeTasksWithoutWaiting)
{
    install();
    onLine(kLine, queueIsr);
    gQueue = xQueueCreateStatic(4, sizeof(uint32_t), reinterpret_cast<uint8_t *>(gQueueStorage), &gQueueBuffer);
    // Here gMutex holds a binary semaphore, created empty.
    gMutex = xSemaphoreCreateBinaryStatic(&gMutexBuffer);
    // The kernel only ever sets these flags to pdTRUE, so they must start at pdFALSE.
    gWoken[0] = gWoken[1] = pdFALSE;
    // Priority 4 lets the receiver block on the empty queue before the poster runs.
    spawn("receiver", 4, [](void *) {
        uint32_t v = 0;
        (void)xQueueReceive(gQueue, &v, portMAX_DELAY);
        trace(static_cast<int>(v));
        (void)xQueueReceive(gQueue, &v, portMAX_DELAY);
        trace(static_cast<int>(v));
        vTaskSuspend(nullptr);
    });
    spawn("poster", 1, [](void *) {
        post(kLine);
        trace(2);
        EXPECT_EQ(gWoken[0], pdTRUE);   // the receiver was waiting
        EXPECT_EQ(gWoken[1], pdFALSE);  // nobody waited any more
        vTaskEndScheduler();
    });
    run();
    EXPECT_EQ(events(), (std::vector<int>{1, 41, 42, 2}));
}

namespace {

// The fields pass straight to xEventGroupWaitBits: the bits waited for, whether to clear them when
// met, whether all of them are needed, and the timeout.
struct Wait {
    EventBits_t bits;
    BaseType_t clear;
    BaseType_t all;
    TickType_t ticks;
};

void waiter(void *arg)
{
    const Wait &w = *static_cast<const Wait *>(arg);
    const TickType_t k0 = xTaskGetTickCount();
    // Returns the group's bits at the moment the wait ended, whether it was met or timed out.
    const EventBits_t got = xEventGroupWaitBits(gGroup, w.bits, w.clear, w.all, w.ticks);
    trace(static_cast<int>(got));
    // Ticks spent waiting: 0 for waiters met at tick 0, 5 for the timed one.
    trace(static_cast<int>(xTaskGetTickCount() - k0));
    vTaskSuspend(nullptr);
}

void setFromIsr()
{
    BaseType_t woken = pdFALSE;
    // From a routine, the set is only queued to the timer task; pdPASS means it was queued.
    trace(xEventGroupSetBitsFromISR(gGroup, 0x20, &woken) == pdPASS ? 100 : -100);
    trace(static_cast<int>(xEventGroupGetBitsFromISR(gGroup)));  // not yet: the timer task sets them
    // woken is set because the queued command readies the timer task, which is more urgent than
    // the interrupted setter, so the yield below runs it next.
    trace(woken != pdFALSE ? 101 : -101);
    portYIELD_FROM_ISR(woken);
}

}  // namespace

SIM_TEST(KernelSync, EventGroupWaitsForAllOrAnyClearsAndTimesOut)
{
    install();
    onLine(kLine, setFromIsr);
    gGroup = xEventGroupCreateStatic(&gGroupBuffer);
    // Waits for 0x1 and 0x2 together and clears them when met.
    static const Wait all{0x3, pdTRUE, pdTRUE, portMAX_DELAY};
    // Waits for 0x4 or 0x8 and leaves them set.
    static const Wait any{0xC, pdFALSE, pdFALSE, portMAX_DELAY};
    // Waits up to 5 ticks for 0x10, which is never set.
    static const Wait timed{0x10, pdTRUE, pdFALSE, 5};
    spawn("all", 5, waiter, const_cast<Wait *>(&all));
    spawn("any", 4, waiter, const_cast<Wait *>(&any));
    spawn("timed", 3, waiter, const_cast<Wait *>(&timed));
    // Priority 1, so all three waiters block before the first set.
    spawn("setter", 1, [](void *) {
        // Returns the bits after the call: 0x1 alone meets no waiter.
        EXPECT_EQ(xEventGroupSetBits(gGroup, 0x1), 0x1u);  // not enough for "all"
        trace(1);
        EXPECT_EQ(xEventGroupSetBits(gGroup, 0x2), 0x0u);  // "all" is satisfied and clears its bits
        trace(2);
        EXPECT_EQ(xEventGroupSetBits(gGroup, 0x8), 0x8u);  // "any" does not clear
        trace(3);
        vTaskDelay(10);  // "timed" gives up meanwhile
        // Returns the bits as they were before the clear.
        EXPECT_EQ(xEventGroupClearBits(gGroup, 0x8), 0x8u);
        EXPECT_EQ(xEventGroupGetBits(gGroup), 0x0u);
        post(kLine);
        EXPECT_EQ(xEventGroupGetBits(gGroup), 0x20u);  // set by the timer task right after the routine
        vTaskEndScheduler();
    });
    run();
    // Each waiter traces its bits, then its ticks: "all" 0x3 after 0 ticks, "any" 0x8 after 0, and
    // "timed" 0x8 after 5, that being the bit "any" left set. The routine's 100, 0 and 101 follow.
    EXPECT_EQ(events(), (std::vector<int>{1, 0x3, 0, 2, 0x8, 0, 3, 0x8, 5, 100, 0, 101}));
}

SIM_TEST(KernelSync, EventGroupSyncIsARendezvous)
{
    install();
    gGroup = xEventGroupCreateStatic(&gGroupBuffer);
    // Static, because each party reads its bit through the pointer after the loop has ended.
    static EventBits_t mine[3] = {0x1, 0x2, 0x4};
    for (EventBits_t &bit : mine) {
        spawn("party", 3, [](void *arg) {
            const EventBits_t bit = *static_cast<EventBits_t *>(arg);
            // Bits 1, 2 and 4 double as delays, so the parties arrive at ticks 1, 2 and 4.
            vTaskDelay(static_cast<TickType_t>(bit));  // arrive one after the other
            // Sets this party's bit and waits until all of 0x7 are set; the last arrival's call
            // completes the set and releases the others.
            const EventBits_t got = xEventGroupSync(gGroup, bit, 0x7, portMAX_DELAY);
            trace(static_cast<int>(got & 0x7));
            trace(static_cast<int>(xTaskGetTickCount()));
            // The last arrival, whose call returns without blocking, ends the scheduler.
            if (bit == 0x4) {
                // Lets the two parties just released at the same priority trace their events
                // before the scheduler ends; the check after run() needs all six.
                vTaskDelay(1);
                // The sync cleared the three bits when it released the parties.
                EXPECT_EQ(xEventGroupGetBits(gGroup), 0u);
                vTaskEndScheduler();
            }
            vTaskSuspend(nullptr);
        }, &bit);
    }
    run();
    // Everyone leaves at tick 4, when the last arrives.
    const std::vector<int> &e = events();
    ASSERT_EQ(e.size(), 6u);
    // Events come in pairs of bits then tick, in whatever order the parties ran.
    for (size_t i = 0; i < 6; i += 2) {
        EXPECT_EQ(e[i], 0x7);
        EXPECT_EQ(e[i + 1], 4);
    }
}

// A task deleted while it holds a mutex would leave the mutex naming it (or
// the next task made in its memory) as holder: the kernel check stops it.
TEST(KernelSync, DeletingTheHolderOfAMutexStopsAtTheKernelCheck)
{
    // Static so the captureless lambdas can read the case; it is set before EXPECT_EXIT runs the
    // body.
    static bool bySelf;
    for (bool self : {true, false}) {
        bySelf = self;
        // The body runs in a child process, which must exit with code 65 and a kernel check
        // message naming tasks.cpp.
        EXPECT_EXIT(sim::testing::run_on_core([] {
                        install();
                        gMutex = xSemaphoreCreateMutexStatic(&gMutexBuffer);
                        // Static so the deleter's captureless body can reach the holder's handle.
                        static TaskHandle_t holder;
                        // At priority 2 the holder runs first and takes the free mutex before the
                        // deleter runs.
                        holder = spawn("holder", 2, [](void *) {
                            (void)xSemaphoreTake(gMutex, portMAX_DELAY);
                            if (bySelf) {
                                vTaskDelete(nullptr);
                            }
                            // Blocks the holder with the mutex still held, so the deleter at
                            // priority 1 gets to run.
                            vTaskDelay(portMAX_DELAY);
                        });
                        spawn("deleter", 1, [](void *) {
                            // Deletes the holder while it still holds the mutex.
                            vTaskDelete(holder);
                            vTaskEndScheduler();
                        });
                        run();
                    }),
                    ::testing::ExitedWithCode(65), "kernel check failed \\(tasks.cpp")
            << (self ? "deleting itself" : "deleted by another task");
    }
}
