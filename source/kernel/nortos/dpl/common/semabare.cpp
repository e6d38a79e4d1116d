// Bare-metal semaphores: a wait polls the count with the critical section
// opened once per pass, so that interrupt routines can post; a timed wait is
// bounded by a one-shot software timer.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

namespace {

// Overlays the caller's SemaphoreP_Object, which the static_assert below keeps large enough.
// Binary and counting semaphores use count alone; a mutex moves its one count into nestCount when
// it is first taken.
struct SemaphoreP_Struct {
    uint32_t type;
    uint32_t maxCount;
    volatile uint32_t count;
    volatile uint32_t nestCount;  // mutex: nested holds
};
static_assert(sizeof(SemaphoreP_Struct) <= sizeof(SemaphoreP_Object), "SemaphoreP_Object too small");

inline SemaphoreP_Struct *toStruct(SemaphoreP_Object *obj) { return reinterpret_cast<SemaphoreP_Struct *>(obj); }

void init(SemaphoreP_Object *obj, uint32_t type, uint32_t initCount, uint32_t maxCount)
{
    SemaphoreP_Struct *s = toStruct(obj);
    s->type = type;
    s->maxCount = maxCount;
    s->count = initCount;
    s->nestCount = 0u;
}

}  // namespace

extern "C" {

// The defaults describe an empty binary semaphore, so the first pend waits for a post.
void SemaphoreP_Params_init(SemaphoreP_Params *params)
{
    params->type = SemaphoreP_TYPE_BINARY;
    params->initCount = 0u;
    params->maxCount = 1u;
}

int32_t SemaphoreP_construct(SemaphoreP_Object *obj, const SemaphoreP_Params *params)
{
    init(obj, static_cast<uint32_t>(params->type), params->initCount, params->maxCount);
    return SystemP_SUCCESS;
}

int32_t SemaphoreP_constructBinary(SemaphoreP_Object *obj, uint32_t initCount)
{
    // Only the low bit of initCount is kept: 2 gives an empty semaphore, 3 a full one.
    init(obj, SemaphoreP_TYPE_BINARY, initCount & 1u, 1u);
    return SystemP_SUCCESS;
}

int32_t SemaphoreP_constructCounting(SemaphoreP_Object *obj, uint32_t initCount, uint32_t maxCount)
{
    // A maxCount of 0 becomes 1, and initCount is clamped to the maximum: initCount 5 with
    // maxCount 3 starts at 3.
    const uint32_t max = (maxCount != 0u) ? maxCount : 1u;
    init(obj, SemaphoreP_TYPE_COUNTING, (initCount <= max) ? initCount : max, max);
    return SystemP_SUCCESS;
}

int32_t SemaphoreP_constructMutex(SemaphoreP_Object *obj)
{
    init(obj, SemaphoreP_TYPE_MUTEX, 1u, 1u);
    return SystemP_SUCCESS;
}

void SemaphoreP_destruct(SemaphoreP_Object *obj) { (void)obj; }

int32_t SemaphoreP_pend(SemaphoreP_Object *obj, uint32_t timeout)
{
    SemaphoreP_Struct *s = toStruct(obj);
    ClockP_Object timer;
    ClockP_Params params;
    ClockP_Params_init(&params);
    params.timeout = timeout;
    (void)ClockP_construct(&timer, &params);
    // The timer is started only for a bounded wait. A forever wait never consults it, and a
    // no-wait pend leaves it unstarted.
    const bool forever = (timeout == SystemP_WAIT_FOREVER_TICKS);
    if (timeout != SystemP_NO_WAIT_TICKS && !forever) {
        ClockP_start(&timer);
    }

    uintptr_t key = HwiP_disable();
    // Restoring and masking again on each pass opens a window in which interrupt routines can
    // post. A mutex that is already held also ends the wait at once.
    while (s->count == 0u && s->nestCount == 0u && (forever || ClockP_isActive(&timer) != 0u)) {
        HwiP_restore(key);
        key = HwiP_disable();
    }
    int32_t status = SystemP_SUCCESS;
    if (s->count != 0u) {
        s->count = s->count - 1u;
        // Taking a free mutex moves its count into nestCount: count goes from 1 to 0 and nestCount
        // from 0 to 1.
        if (s->type == SemaphoreP_TYPE_MUTEX) {
            s->nestCount = s->nestCount + 1u;
        }
    } else if (s->type == SemaphoreP_TYPE_MUTEX && s->nestCount != 0u) {
        s->nestCount = s->nestCount + 1u;  // one thread: a held mutex is taken again at once
    } else {
        status = SystemP_TIMED_OUT;
    }
    HwiP_restore(key);
    ClockP_destruct(&timer);
    return status;
}

void SemaphoreP_post(SemaphoreP_Object *obj)
{
    SemaphoreP_Struct *s = toStruct(obj);
    uintptr_t key = HwiP_disable();
    // A post that would exceed maxCount is dropped. For a mutex taken twice (nestCount 2, count
    // 0), the first post leaves nestCount 1 and count 0; only the second post frees it and sets
    // count back to 1.
    if (s->count < s->maxCount) {
        if (s->type == SemaphoreP_TYPE_MUTEX && s->nestCount != 0u) {
            s->nestCount = s->nestCount - 1u;
        }
        if (s->nestCount == 0u) {
            s->count = s->count + 1u;
        }
    }
    HwiP_restore(key);
}

}  // extern "C"
