/*
 * The heap algorithm shared by the bare-metal and RTOS heap fronts: a
 * first-fit, address-ordered, coalescing free list over caller memory.
 * The fronts add locking (RTOS) or none (bare metal).
 */
#ifndef HEAPP_INTERNAL_H_
#define HEAPP_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>
#include <kernel/dpl/HeapP.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Sizes inside the heap are 32-bit: the heap lies in the device's 32-bit
 * address space (and the record keeps the device's size in the simulation
 * build, where size_t is wider).
 */

/** Header at the start of every block (it occupies a whole 64-byte unit). */
typedef struct HeapBlockLink {
    struct HeapBlockLink *pxNextFreeBlock; /**< next free block; NULL while allocated */
    uint32_t xBlockSize;                   /**< bytes, header included; top bit set while allocated */
} HeapBlockLink_t;

typedef struct {
    HeapBlockLink_t xStart;     /**< list anchor: its next is the first free block, its size 0 */
    HeapBlockLink_t *pxEnd;     /**< end marker inside the heap memory */
    uint32_t xFreeBytesRemaining;
    uint32_t xMinimumEverFreeBytesRemaining;
    uint32_t xNumberOfSuccessfulAllocations;
    uint32_t xNumberOfSuccessfulFrees;
    uint32_t xBlockAllocatedBit; /**< 0x80000000 */
    void *pvHeap;                /**< the caller's memory */
    uint32_t xTotalHeapSize;     /**< its size in bytes */
} StaticHeap_t;

void vHeapCreateStatic(StaticHeap_t *heap, void *pvHeap, size_t xTotalHeapSize);
void *pvHeapMalloc(StaticHeap_t *heap, size_t xWantedSize);
void vHeapFree(StaticHeap_t *heap, void *pv);
size_t xHeapGetFreeHeapSize(StaticHeap_t *heap);
size_t xHeapGetMinimumEverFreeHeapSize(StaticHeap_t *heap);
void vHeapGetHeapStats(StaticHeap_t *heap, HeapP_MemStats *pxHeapStats);

#ifdef __cplusplus
}
#endif

#endif /* HEAPP_INTERNAL_H_ */
