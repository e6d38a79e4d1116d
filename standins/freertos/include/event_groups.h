/*
 * Event groups of the kit's RTOS kernel: 24 event bits (bits 0 to 23; the
 * top 8 bits of an EventBits_t are the kernel's own and must not be used).
 *
 * Interrupt routines set and clear bits through the timer task: the
 * ...FromISR calls queue the work to it (pdFAIL when its queue is full) and
 * take effect when it runs.
 */
#ifndef EVENT_GROUPS_H
#define EVENT_GROUPS_H

#ifndef INC_FREERTOS_H
#error "include FreeRTOS.h before event_groups.h"
#endif

#include "timers.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef TickType_t EventBits_t;

EventGroupHandle_t xEventGroupCreateStatic(StaticEventGroup_t *pxEventGroupBuffer);
EventGroupHandle_t xEventGroupCreate(void);
/* Waiting tasks return with the bits as they are. */
void vEventGroupDelete(EventGroupHandle_t xEventGroup);

/*
 * Waits until any (xWaitForAllBits pdFALSE) or all of uxBitsToWaitFor are
 * set, at most xTicksToWait. Returns the bits when the wait ended, before
 * any clearing: when satisfied and xClearOnExit is non-zero, the bits
 * waited for are cleared. A wait that timed out returns the bits of that
 * moment, not satisfying the condition.
 */
EventBits_t xEventGroupWaitBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToWaitFor,
                                const BaseType_t xClearOnExit, const BaseType_t xWaitForAllBits,
                                TickType_t xTicksToWait);
/* Sets bits, readying every task whose wait they satisfy; returns the bits
 * after the waiters' clearing. */
EventBits_t xEventGroupSetBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet);
/* Clears bits; returns the bits before clearing. */
EventBits_t xEventGroupClearBits(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToClear);
#define xEventGroupGetBits(xEventGroup) xEventGroupClearBits((xEventGroup), 0)
EventBits_t xEventGroupGetBitsFromISR(EventGroupHandle_t xEventGroup);
/* Sets uxBitsToSet, then waits for all of uxBitsToWaitFor (a rendezvous);
 * the bits waited for are cleared when the rendezvous completes. */
EventBits_t xEventGroupSync(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet,
                            const EventBits_t uxBitsToWaitFor, TickType_t xTicksToWait);

BaseType_t xEventGroupSetBitsFromISR(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToSet,
                                     BaseType_t *pxHigherPriorityTaskWoken);
BaseType_t xEventGroupClearBitsFromISR(EventGroupHandle_t xEventGroup, const EventBits_t uxBitsToClear);

/* The functions the timer task runs for the ...FromISR calls. */
void vEventGroupSetBitsCallback(void *pvEventGroup, const uint32_t ulBitsToSet);
void vEventGroupClearBitsCallback(void *pvEventGroup, const uint32_t ulBitsToClear);

#ifdef __cplusplus
}
#endif

#endif /* EVENT_GROUPS_H */
