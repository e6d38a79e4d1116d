/*
 * Event groups of RTOS programs: 24 event bits (bits 0 to 23) that tasks
 * wait for, any or all of them. Interrupt routines may set and clear bits
 * (the change takes effect in the timer task) and read them.
 */
#ifndef EVENTP_H_
#define EVENTP_H_

#include <stdint.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EventP_OBJECT_SIZE_MAX (48U)
/** The event bits a group holds. */
#define EventP_BITS_MASK (0x00FFFFFFU)

typedef struct {
    SystemP_OpaqueWord rsv[SystemP_OPAQUE_WORDS(EventP_OBJECT_SIZE_MAX)];
} EventP_Object;

int32_t EventP_construct(EventP_Object *obj);
void EventP_destruct(EventP_Object *obj);
/**
 * Waits until any (waitForAll 0) or all of bitsToWaitFor are set, at most
 * timeToWaitInTicks. *eventBits gets the bits when the wait ended, before
 * any clearing (with clearOnExit non-zero the bits waited for are cleared
 * when the wait is satisfied). SystemP_SUCCESS when satisfied,
 * SystemP_TIMED_OUT when not; SystemP_FAILED for a NULL object or
 * eventBits, clearOnExit or waitForAll above 2, or bits outside
 * EventP_BITS_MASK or none to wait for.
 */
int32_t EventP_waitBits(EventP_Object *obj, uint32_t bitsToWaitFor, uint8_t clearOnExit, uint8_t waitForAll,
                        uint32_t timeToWaitInTicks, uint32_t *eventBits);
/** From an interrupt routine: SystemP_FAILED when the timer task's queue is full. */
int32_t EventP_setBits(EventP_Object *obj, uint32_t bitsToSet);
int32_t EventP_clearBits(EventP_Object *obj, uint32_t bitsToClear);
int32_t EventP_getBits(EventP_Object *obj, uint32_t *eventBits);

#ifdef __cplusplus
}
#endif

#endif /* EVENTP_H_ */
