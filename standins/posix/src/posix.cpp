// POSIX threads, message queues and the real-time clock on the RTOS kernel.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>

#include "FreeRTOS_POSIX.h"
#include "FreeRTOS_POSIX/mqueue.h"
#include "FreeRTOS_POSIX/pthread.h"
#include "FreeRTOS_POSIX/time.h"
#include "queue.h"
#include "semphr.h"
#include "task.h"

namespace {

// ---- threads ----------------------------------------------------------------

// A thread's handle is its number, not its record's address: a record freed
// by join may be reused by a later thread, and a handle kept past its join
// must not name that thread. Numbers are not reused while their thread lives.
struct Thread {
    // Handle of the RTOS task that runs the thread; join compares it with the caller's task to
    // refuse a self-join, then deletes it.
    TaskHandle_t task;
    void *(*routine)(void *);
    void *arg;
    void *result;
    // Storage for the done semaphore inside the record, so the semaphore needs no allocation of
    // its own and is gone once the record is freed.
    StaticSemaphore_t doneBuffer;
    SemaphoreHandle_t done;  // given once the start routine has returned
    // Set by the first join while the scheduler is suspended, so a second join of the same thread
    // gets ESRCH instead of waiting on a semaphore that will be freed.
    bool joined;
    uintptr_t number;  // the handle
    Thread *next;      // on the list of threads not yet joined
};

// Head of a singly linked list of threads not yet joined; it is only changed with the scheduler
// suspended.
Thread *gThreads;
// Last number handed out as a handle; it counts up to the 32-bit maximum and then starts again at
// 1.
uintptr_t gLastNumber;

// Linear search of the list; its callers suspend the scheduler around it.
Thread *findThread(uintptr_t number)
{
    for (Thread *t = gThreads; t != nullptr; t = t->next) {
        if (t->number == number) {
            return t;
        }
    }
    return nullptr;
}

// Lists the thread under a fresh number (never 0, none of a listed thread).
void listThread(Thread *t)
{
    // Suspending the scheduler keeps other tasks from taking a number or changing the list between
    // the search and the insertion.
    vTaskSuspendAll();
    do {
        // Wraps from 4294967295 to 1, skipping 0 because a null handle means no thread to join;
        // the loop also skips numbers whose threads are still listed.
        gLastNumber = (gLastNumber == std::numeric_limits<uint32_t>::max()) ? 1u : gLastNumber + 1u;
    } while (findThread(gLastNumber) != nullptr);
    t->number = gLastNumber;
    t->next = gThreads;
    gThreads = t;
    (void)xTaskResumeAll();
}

// The walk over link pointers removes the head like any other entry; a thread that is not listed
// leaves the list unchanged.
void unlistThread(Thread *t)
{
    vTaskSuspendAll();
    for (Thread **link = &gThreads; *link != nullptr; link = &(*link)->next) {
        if (*link == t) {
            *link = t->next;
            break;
        }
    }
    (void)xTaskResumeAll();
}

// Task body: the result is stored before done is given, so a joiner that takes done reads the
// finished result.
void threadEntry(void *arg)
{
    auto *t = static_cast<Thread *>(arg);
    t->result = t->routine(t->arg);
    (void)xSemaphoreGive(t->done);
    // The task suspends itself instead of deleting itself, because join deletes it through
    // t->task.
    vTaskSuspend(nullptr);  // the joiner deletes the task
}

// ---- message queues ---------------------------------------------------------

constexpr size_t kNameChars = 31u;
// Largest message size a queue may have; it also sizes an Item's data.
constexpr long kMaxMessage = 256;
constexpr int kMaxQueues = 8;
constexpr int kMaxDescriptors = 16;
constexpr long kDefaultMaxMsg = 10;
constexpr long kDefaultMsgSize = 64;

// Access modes: 0 read, 1 write, 2 read and write; open refuses 3.
constexpr int kAccessMask = 0x0003;
constexpr int kWriteOnly = 0x0001;
constexpr int kReadWrite = 0x0002;
constexpr int kExclusive = 0x0800;
constexpr int kCreate = 0x2000;
constexpr int kNonBlocking = 0x4000;
constexpr int kCloseOnExec = 0x8000;
// Open refuses any bit outside this set with EINVAL.
constexpr int kKnownFlags = kAccessMask | kExclusive | kCreate | kNonBlocking | kCloseOnExec;

struct Queue {
    bool used;
    // An unlinked queue is no longer found by name but lives on while descriptors remain open on
    // it.
    bool named;  // false once unlinked
    char name[kNameChars + 1u];
    QueueHandle_t q;
    long maxMsg;
    long msgSize;
    // Descriptors currently open on this queue.
    int opens;
};

// The descriptor at index i is returned to callers as i + 1.
struct Descriptor {
    Queue *queue;  // nullptr: free
    bool canRead, canWrite, nonBlocking;
};

Queue gQueues[kMaxQueues];
Descriptor gDescriptors[kMaxDescriptors];

// An item on the RTOS queue: the message's length, then its bytes.
struct Item {
    // Each item on the RTOS queue is itemSize(msgSize) bytes, not sizeof(Item); for the 64-byte
    // default that is 4 + 64 = 68 bytes.
    uint32_t length;
    char data[kMaxMessage];
};

size_t itemSize(long msgSize) { return offsetof(Item, data) + static_cast<size_t>(msgSize); }

Queue *findQueue(const char *name)
{
    for (Queue &q : gQueues) {
        if (q.used && q.named && std::strcmp(q.name, name) == 0) {
            return &q;
        }
    }
    return nullptr;
}

// Maps 1..16 to a table slot; 0, negatives, numbers above 16 and free slots give null.
Descriptor *descriptor(mqd_t mqdes)
{
    if (mqdes < 1 || mqdes > kMaxDescriptors || gDescriptors[mqdes - 1].queue == nullptr) {
        return nullptr;
    }
    return &gDescriptors[mqdes - 1];
}

// The RTOS queue is deleted and its slot cleared only once it is both unlinked and closed by every
// descriptor.
void releaseIfUnused(Queue *q)
{
    if (!q->named && q->opens == 0) {
        vQueueDelete(q->q);
        *q = Queue{};
    }
}

// Failure convention of the queue and clock calls: errno set, -1 returned. The thread calls return
// error numbers instead.
int fail(int error)
{
    errno = error;
    return -1;
}

// Ticks from now until the absolute CLOCK_REALTIME time (0 if it has passed);
// false for a time that is not one.
bool ticksUntil(const struct timespec *abstime, TickType_t *ticks)
{
    if (abstime == nullptr || abstime->tv_nsec < 0 || abstime->tv_nsec >= 1000000000L || abstime->tv_sec < 0) {
        return false;
    }
    // Nanoseconds round up to whole 1 ms ticks: tv_sec 2, tv_nsec 1 gives tick 2001; at tick 1500
    // the wait is 501. Ticks count from the scheduler's start, the same base clock_gettime
    // reports.
    const uint64_t target = static_cast<uint64_t>(abstime->tv_sec) * 1000u +
                            (static_cast<uint64_t>(abstime->tv_nsec) + 999999u) / 1000000u;  // whole ticks, up
    const uint64_t now = xTaskGetTickCount();
    const uint64_t wait = target > now ? target - now : 0u;
    *ticks = wait >= portMAX_DELAY ? portMAX_DELAY - 1u : static_cast<TickType_t>(wait);
    return true;
}

int send(mqd_t mqdes, const char *msg, size_t len, bool timed, const struct timespec *abstime)
{
    Descriptor *d = descriptor(mqdes);
    if (d == nullptr || !d->canWrite) {
        return fail(EBADF);
    }
    // A null message is accepted only with length 0; a message longer than the queue's message
    // size is refused.
    if (len > static_cast<size_t>(d->queue->msgSize) || (msg == nullptr && len != 0u)) {
        return fail(EMSGSIZE);
    }
    TickType_t wait = portMAX_DELAY;
    // A non-blocking descriptor never waits, and its abstime is not checked.
    if (d->nonBlocking) {
        wait = 0u;
    } else if (timed && !ticksUntil(abstime, &wait)) {
        return fail(EINVAL);
    }
    Item item;
    item.length = static_cast<uint32_t>(len);
    if (len != 0u) {
        std::memcpy(item.data, msg, len);
    }
    // A full queue gives EAGAIN on a non-blocking descriptor and ETIMEDOUT otherwise.
    if (xQueueSend(d->queue->q, &item, wait) != pdPASS) {
        return fail(d->nonBlocking ? EAGAIN : ETIMEDOUT);
    }
    return 0;
}

}  // namespace

extern "C" {

int freertos_posix_clock_gettime(clockid_t clock_id, struct timespec *tp)
{
    if (tp == nullptr || (clock_id != FREERTOS_POSIX_CLOCK_REALTIME && clock_id != FREERTOS_POSIX_CLOCK_MONOTONIC)) {
        return fail(EINVAL);
    }
    // Both clocks read the same tick count: 12345 ticks give 12 s and 345000000 ns.
    const TickType_t ticks = xTaskGetTickCount();  // 1 ms each
    tp->tv_sec = static_cast<time_t>(ticks / 1000u);
    tp->tv_nsec = static_cast<long>(ticks % 1000u) * 1000000L;
    return 0;
}

int freertos_posix_pthread_attr_init(pthread_attr_t *attr)
{
    if (attr == nullptr) {
        return EINVAL;
    }
    attr->stackSize = FREERTOS_POSIX_PTHREAD_DEFAULT_STACK_SIZE;
    attr->priority = FREERTOS_POSIX_PTHREAD_DEFAULT_PRIORITY;
    attr->initialised = 1;
    return 0;
}

int freertos_posix_pthread_attr_destroy(pthread_attr_t *attr)
{
    if (attr == nullptr || attr->initialised == 0) {
        return EINVAL;
    }
    attr->initialised = 0;
    return 0;
}

int freertos_posix_pthread_attr_setstacksize(pthread_attr_t *attr, size_t stacksize)
{
    // A stack below 512 bytes is refused.
    if (attr == nullptr || attr->initialised == 0 || stacksize < FREERTOS_POSIX_PTHREAD_STACK_MIN) {
        return EINVAL;
    }
    attr->stackSize = stacksize;
    return 0;
}

int freertos_posix_pthread_attr_setschedparam(pthread_attr_t *attr, const struct sched_param *param)
{
    // Priorities must be kernel task priorities, 0 to configMAX_PRIORITIES - 1.
    if (attr == nullptr || attr->initialised == 0 || param == nullptr || param->sched_priority < 0 ||
        param->sched_priority >= static_cast<int>(configMAX_PRIORITIES)) {
        return EINVAL;
    }
    attr->priority = param->sched_priority;
    return 0;
}

int freertos_posix_pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*startroutine)(void *),
                                  void *arg)
{
    if (thread == nullptr || startroutine == nullptr || (attr != nullptr && attr->initialised == 0)) {
        return EINVAL;
    }
    pthread_attr_t defaults;
    (void)freertos_posix_pthread_attr_init(&defaults);
    // A null attr uses the defaults: a 4096-byte stack, priority 1.
    const pthread_attr_t &a = (attr != nullptr) ? *attr : defaults;
    auto *t = static_cast<Thread *>(pvPortMalloc(sizeof(Thread)));
    if (t == nullptr) {
        return EAGAIN;
    }
    *t = Thread{};
    t->routine = startroutine;
    t->arg = arg;
    t->done = xSemaphoreCreateBinaryStatic(&t->doneBuffer);
    listThread(t);
    // The handle is stored before the thread can run (it may be more urgent
    // than its creator and read it at once).
    *thread = reinterpret_cast<pthread_t>(t->number);
    // The kernel takes the stack in StackType_t words: 4096 bytes with a 4-byte StackType_t gives
    // 1024.
    if (xTaskCreate(threadEntry, "pthread", static_cast<configSTACK_DEPTH_TYPE>(a.stackSize / sizeof(StackType_t)), t,
                    static_cast<UBaseType_t>(a.priority), &t->task) != pdPASS) {
        *thread = nullptr;
        unlistThread(t);
        vSemaphoreDelete(t->done);
        vPortFree(t);
        return EAGAIN;
    }
    return 0;
}

int freertos_posix_pthread_join(pthread_t thread, void **retval)
{
    // The lookup and the joined mark happen with the scheduler suspended, so two joiners cannot
    // both claim one thread.
    vTaskSuspendAll();
    Thread *t = (thread != nullptr) ? findThread(reinterpret_cast<uintptr_t>(thread)) : nullptr;
    int error = 0;
    if (t == nullptr || t->joined) {
        error = ESRCH;
    } else if (t->task == xTaskGetCurrentTaskHandle()) {
        error = EDEADLK;
    } else {
        t->joined = true;
    }
    (void)xTaskResumeAll();
    if (error != 0) {
        return error;
    }
    (void)xSemaphoreTake(t->done, portMAX_DELAY);
    unlistThread(t);
    if (retval != nullptr) {
        *retval = t->result;
    }
    vTaskDelete(t->task);
    vSemaphoreDelete(t->done);
    vPortFree(t);
    return 0;
}

mqd_t freertos_posix_mq_open(const char *name, int oflag, ...)
{
    // Validation order: name, flags and access mode (EINVAL), then name length, attributes, a free
    // descriptor (EMFILE), then the name lookup.
    if (name == nullptr || name[0] != '/' || (oflag & ~kKnownFlags) != 0 || (oflag & kAccessMask) == kAccessMask) {
        return fail(EINVAL);
    }
    if (std::strlen(name) > kNameChars) {
        return fail(ENAMETOOLONG);
    }
    long maxMsg = kDefaultMaxMsg;
    long msgSize = kDefaultMsgSize;
    // Attributes are read only with create; opening an existing queue with create keeps that
    // queue's own sizes.
    if ((oflag & kCreate) != 0) {
        va_list va;
        va_start(va, oflag);
        (void)va_arg(va, int);  // mode: no permissions on this device
        const struct mq_attr *attr = va_arg(va, const struct mq_attr *);
        va_end(va);
        if (attr != nullptr) {
            maxMsg = attr->mq_maxmsg;
            msgSize = attr->mq_msgsize;
        }
        // A length the RTOS queue cannot hold (above 32 bits where long is
        // wider) is refused, not cut to its low bits.
        if (maxMsg <= 0 || static_cast<unsigned long>(maxMsg) > std::numeric_limits<UBaseType_t>::max() ||
            msgSize <= 0 || msgSize > kMaxMessage) {
            return fail(EINVAL);
        }
    }
    // A free descriptor is found before any queue is created, so a full descriptor table never
    // leaves a new queue behind.
    int slot = -1;
    for (int i = 0; i < kMaxDescriptors; i++) {
        if (gDescriptors[i].queue == nullptr) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        return fail(EMFILE);
    }
    Queue *q = findQueue(name);
    // Create without exclusive opens an existing queue.
    if (q != nullptr && (oflag & (kCreate | kExclusive)) == (kCreate | kExclusive)) {
        return fail(EEXIST);
    }
    if (q == nullptr) {
        if ((oflag & kCreate) == 0) {
            return fail(ENOENT);
        }
        for (Queue &candidate : gQueues) {
            if (!candidate.used) {
                q = &candidate;
                break;
            }
        }
        if (q == nullptr) {
            return fail(ENFILE);
        }
        // The RTOS queue is created before the slot is filled, so an allocation failure leaves the
        // slot unused.
        QueueHandle_t handle = xQueueCreate(static_cast<UBaseType_t>(maxMsg), itemSize(msgSize));
        if (handle == nullptr) {
            return fail(ENOMEM);
        }
        *q = Queue{};
        q->used = true;
        q->named = true;
        std::strcpy(q->name, name);
        q->q = handle;
        q->maxMsg = maxMsg;
        q->msgSize = msgSize;
    }
    q->opens++;
    const int access = oflag & kAccessMask;
    // Read-only and read-write descriptors may receive; write-only and read-write may send. 0xA002
    // has access 2 and so allows both.
    gDescriptors[slot] = Descriptor{q, access != kWriteOnly, access == kWriteOnly || access == kReadWrite,
                                    (oflag & kNonBlocking) != 0};
    return slot + 1;
}

int freertos_posix_mq_close(mqd_t mqdes)
{
    Descriptor *d = descriptor(mqdes);
    if (d == nullptr) {
        return fail(EBADF);
    }
    Queue *q = d->queue;
    *d = Descriptor{};
    // After the descriptor is freed, the last close of an unlinked queue deletes it.
    q->opens--;
    releaseIfUnused(q);
    return 0;
}

int freertos_posix_mq_unlink(const char *name)
{
    Queue *q = (name != nullptr) ? findQueue(name) : nullptr;
    if (q == nullptr) {
        return fail(ENOENT);
    }
    // The name is free at once, so a new queue of that name can be created while old descriptors
    // still use the old one.
    q->named = false;
    releaseIfUnused(q);
    return 0;
}

int freertos_posix_mq_send(mqd_t mqdes, const char *msg_ptr, size_t msg_len, unsigned msg_prio)
{
    (void)msg_prio;  // one priority: messages keep their order
    return send(mqdes, msg_ptr, msg_len, false, nullptr);
}

int freertos_posix_mq_timedsend(mqd_t mqdes, const char *msg_ptr, size_t msg_len, unsigned msg_prio,
                                const struct timespec *abstime)
{
    (void)msg_prio;
    return send(mqdes, msg_ptr, msg_len, true, abstime);
}

ssize_t freertos_posix_mq_receive(mqd_t mqdes, char *msg_ptr, size_t msg_len, unsigned *msg_prio)
{
    Descriptor *d = descriptor(mqdes);
    if (d == nullptr || !d->canRead) {
        return fail(EBADF);
    }
    // The buffer must hold the queue's full message size, whatever the length of the next message.
    if (msg_ptr == nullptr || msg_len < static_cast<size_t>(d->queue->msgSize)) {
        return fail(EMSGSIZE);
    }
    Item item;
    // Waits with no limit unless non-blocking; any failure is reported as EAGAIN.
    if (xQueueReceive(d->queue->q, &item, d->nonBlocking ? 0u : portMAX_DELAY) != pdPASS) {
        return fail(EAGAIN);
    }
    // Only the message's own length is copied; the rest of the caller's buffer is left as it was.
    std::memcpy(msg_ptr, item.data, item.length);
    if (msg_prio != nullptr) {
        *msg_prio = 0u;
    }
    return static_cast<ssize_t>(item.length);
}

}  // extern "C"
