/*
 * Heaps over caller-supplied memory: first fit in address order, with
 * coalescing of neighbouring free blocks. Blocks are 64-byte aligned and
 * carry a 64-byte header. Any number of heaps may exist.
 */
#ifndef HEAPP_H_
#define HEAPP_H_

#include <stddef.h>
#include <stdint.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HeapP_OBJECT_SIZE_MAX (64U)
/** Alignment of every block and of the memory handed out. */
#define HeapP_BYTE_ALIGNMENT (64U)

typedef struct {
    SystemP_OpaqueWord rsv[SystemP_OPAQUE_WORDS(HeapP_OBJECT_SIZE_MAX)];
} HeapP_Object;

typedef struct {
    size_t availableHeapSpaceInBytes;      /**< bytes in free blocks, headers included */
    size_t sizeOfLargestFreeBlockInBytes;  /**< 0 when there is no free block */
    size_t sizeOfSmallestFreeBlockInBytes; /**< 0xFFFFFFFF when there is no free block */
    size_t numberOfFreeBlocks;
    size_t minimumEverFreeBytesRemaining;
    size_t numberOfSuccessfulAllocations;
    size_t numberOfSuccessfulFrees;
} HeapP_MemStats;

/** Builds a heap over heapSize bytes at heapAddr (which need not be aligned). */
void HeapP_construct(HeapP_Object *heap, void *heapAddr, size_t heapSize);
void HeapP_destruct(HeapP_Object *heap);
/** 64-byte aligned memory of at least allocSize bytes, or NULL. */
void *HeapP_alloc(HeapP_Object *heap, size_t allocSize);
void HeapP_free(HeapP_Object *heap, void *ptr);
size_t HeapP_getFreeHeapSize(HeapP_Object *heap);
size_t HeapP_getMinimumEverFreeHeapSize(HeapP_Object *heap);
void HeapP_getHeapStats(HeapP_Object *heap, HeapP_MemStats *stats);

#ifdef __cplusplus
}
#endif

#endif /* HEAPP_H_ */
