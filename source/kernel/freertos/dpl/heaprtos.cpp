// Heap front of RTOS programs: the shared heap algorithm with the scheduler
// suspended around every change, so that tasks never meet inside a heap
// (interrupts stay enabled; heaps are not for interrupt routines).
#include <kernel/dpl/HeapP.h>

#include <kernel/nortos/dpl/common/HeapP_internal.h>

#include "FreeRTOS.h"
#include "task.h"

static_assert(sizeof(StaticHeap_t) <= sizeof(HeapP_Object), "HeapP_Object too small");

namespace {
inline StaticHeap_t *toHeap(HeapP_Object *heap) { return reinterpret_cast<StaticHeap_t *>(heap); }
}  // namespace

extern "C" {

void HeapP_construct(HeapP_Object *heap, void *heapAddr, size_t heapSize)
{
    vHeapCreateStatic(toHeap(heap), heapAddr, heapSize);
}

void HeapP_destruct(HeapP_Object *heap)
{
    vTaskSuspendAll();
    (void)heap;
    (void)xTaskResumeAll();
}

void *HeapP_alloc(HeapP_Object *heap, size_t allocSize)
{
    vTaskSuspendAll();
    void *p = pvHeapMalloc(toHeap(heap), allocSize);
    (void)xTaskResumeAll();
    return p;
}

void HeapP_free(HeapP_Object *heap, void *ptr)
{
    vTaskSuspendAll();
    vHeapFree(toHeap(heap), ptr);
    (void)xTaskResumeAll();
}

size_t HeapP_getFreeHeapSize(HeapP_Object *heap) { return xHeapGetFreeHeapSize(toHeap(heap)); }

size_t HeapP_getMinimumEverFreeHeapSize(HeapP_Object *heap) { return xHeapGetMinimumEverFreeHeapSize(toHeap(heap)); }

void HeapP_getHeapStats(HeapP_Object *heap, HeapP_MemStats *stats)
{
    vTaskSuspendAll();
    vHeapGetHeapStats(toHeap(heap), stats);
    (void)xTaskResumeAll();
}

}  // extern "C"
