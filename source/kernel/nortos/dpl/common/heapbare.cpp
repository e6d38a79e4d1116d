// Heap front of bare-metal programs: the shared heap algorithm without a
// lock (not to be used from interrupt routines and the main thread at once).
#include <kernel/dpl/HeapP.h>

#include "HeapP_internal.h"

static_assert(sizeof(StaticHeap_t) <= sizeof(HeapP_Object), "HeapP_Object too small");

namespace {
inline StaticHeap_t *toHeap(HeapP_Object *heap) { return reinterpret_cast<StaticHeap_t *>(heap); }
}  // namespace

extern "C" {

void HeapP_construct(HeapP_Object *heap, void *heapAddr, size_t heapSize)
{
    vHeapCreateStatic(toHeap(heap), heapAddr, heapSize);
}

void HeapP_destruct(HeapP_Object *heap) { (void)heap; }

void *HeapP_alloc(HeapP_Object *heap, size_t allocSize) { return pvHeapMalloc(toHeap(heap), allocSize); }

void HeapP_free(HeapP_Object *heap, void *ptr) { vHeapFree(toHeap(heap), ptr); }

size_t HeapP_getFreeHeapSize(HeapP_Object *heap) { return xHeapGetFreeHeapSize(toHeap(heap)); }

size_t HeapP_getMinimumEverFreeHeapSize(HeapP_Object *heap) { return xHeapGetMinimumEverFreeHeapSize(toHeap(heap)); }

void HeapP_getHeapStats(HeapP_Object *heap, HeapP_MemStats *stats) { vHeapGetHeapStats(toHeap(heap), stats); }

}  // extern "C"
