/*
 * Semaphores: binary, counting and recursive mutex, constructed in caller
 * memory. Timeouts are in ticks (SystemP_NO_WAIT_TICKS,
 * SystemP_WAIT_FOREVER_TICKS). Interrupt routines may post; only threads
 * may wait.
 */
#ifndef SEMAPHOREP_H_
#define SEMAPHOREP_H_

#include <stdint.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SemaphoreP_OBJECT_SIZE_MAX (96U)

typedef enum {
    SemaphoreP_TYPE_BINARY = 0,
    SemaphoreP_TYPE_COUNTING = 1,
    SemaphoreP_TYPE_MUTEX = 2
} SemaphoreP_Type;

typedef struct {
    SemaphoreP_Type type;
    uint32_t initCount;
    uint32_t maxCount;
} SemaphoreP_Params;

typedef struct {
    SystemP_OpaqueWord rsv[SystemP_OPAQUE_WORDS(SemaphoreP_OBJECT_SIZE_MAX)];
} SemaphoreP_Object;

void SemaphoreP_Params_init(SemaphoreP_Params *params);
int32_t SemaphoreP_construct(SemaphoreP_Object *obj, const SemaphoreP_Params *params);
int32_t SemaphoreP_constructBinary(SemaphoreP_Object *obj, uint32_t initCount);
int32_t SemaphoreP_constructCounting(SemaphoreP_Object *obj, uint32_t initCount, uint32_t maxCount);
int32_t SemaphoreP_constructMutex(SemaphoreP_Object *obj);
void SemaphoreP_destruct(SemaphoreP_Object *obj);
/** SystemP_SUCCESS, or SystemP_TIMED_OUT when the timeout (in ticks) passed first. */
int32_t SemaphoreP_pend(SemaphoreP_Object *obj, uint32_t timeout);
void SemaphoreP_post(SemaphoreP_Object *obj);

#ifdef __cplusplus
}
#endif

#endif /* SEMAPHOREP_H_ */
