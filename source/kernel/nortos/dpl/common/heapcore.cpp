// Heap algorithm: first fit over a free list kept in address order, with
// neighbouring free blocks merged. Every block starts 64-byte aligned with a
// 64-byte header; a block is split only when more than two headers' worth
// would remain.
#include <kernel/dpl/DebugP.h>

#include "HeapP_internal.h"

namespace {

constexpr uint32_t heapBYTE_ALIGNMENT = HeapP_BYTE_ALIGNMENT;
constexpr uint32_t heapBYTE_ALIGNMENT_MASK = heapBYTE_ALIGNMENT - 1u;
constexpr uint32_t heapSTRUCT_SIZE = heapBYTE_ALIGNMENT;  // the header, rounded up to the alignment
constexpr uint32_t heapMINIMUM_BLOCK_SIZE = 2u * heapSTRUCT_SIZE;
constexpr uint32_t heapBLOCK_ALLOCATED_BIT = 0x80000000u;
// The smallest usable heap: one block (header and one unit) and the end marker.
constexpr uint32_t heapMINIMUM_HEAP_SIZE = heapMINIMUM_BLOCK_SIZE + heapSTRUCT_SIZE;

// The heap lies in the 32-bit address space: a larger size (possible only
// where size_t is wider) cannot be real.
inline uint32_t clampTo32(size_t v)
{
    if constexpr (sizeof(size_t) > sizeof(uint32_t)) {
        return (v > 0xFFFFFFFFu) ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
    } else {
        return static_cast<uint32_t>(v);
    }
}

inline uintptr_t addressOf(const void *p) { return reinterpret_cast<uintptr_t>(p); }
inline HeapBlockLink_t *blockAt(uintptr_t a) { return reinterpret_cast<HeapBlockLink_t *>(a); }

void prvInsertBlockIntoFreeList(StaticHeap_t *heap, HeapBlockLink_t *pxBlockToInsert)
{
    HeapBlockLink_t *pxIterator = &heap->xStart;
    while (addressOf(pxIterator->pxNextFreeBlock) < addressOf(pxBlockToInsert)) {
        pxIterator = pxIterator->pxNextFreeBlock;
    }
    // Merge with the free block before it if they touch.
    if (addressOf(pxIterator) + pxIterator->xBlockSize == addressOf(pxBlockToInsert)) {
        pxIterator->xBlockSize += pxBlockToInsert->xBlockSize;
        pxBlockToInsert = pxIterator;
    }
    // Merge with the free block after it if they touch (never with the end marker).
    HeapBlockLink_t *next = pxIterator->pxNextFreeBlock;
    if (addressOf(pxBlockToInsert) + pxBlockToInsert->xBlockSize == addressOf(next) && next != heap->pxEnd) {
        pxBlockToInsert->xBlockSize += next->xBlockSize;
        pxBlockToInsert->pxNextFreeBlock = next->pxNextFreeBlock;
    } else {
        pxBlockToInsert->pxNextFreeBlock = next;
    }
    if (pxIterator != pxBlockToInsert) {
        pxIterator->pxNextFreeBlock = pxBlockToInsert;
    }
}

void prvHeapInit(StaticHeap_t *heap)
{
    const uintptr_t start = addressOf(heap->pvHeap);
    uint64_t total = heap->xTotalHeapSize;
    const uintptr_t aligned = (start + heapBYTE_ALIGNMENT_MASK) & ~static_cast<uintptr_t>(heapBYTE_ALIGNMENT_MASK);
    const uint64_t alignSlack = aligned - start;

    // Memory too small for one block and the end marker once aligned would
    // put the heap's blocks outside it.
    DebugP_assert(total >= (alignSlack + heapMINIMUM_HEAP_SIZE));
    if (total < alignSlack + heapMINIMUM_HEAP_SIZE) {
        // Left as an empty heap if the stop is cleared: every allocation fails.
        heap->xStart.pxNextFreeBlock = nullptr;
        heap->xStart.xBlockSize = 0u;
        heap->pxEnd = nullptr;
        heap->xFreeBytesRemaining = 0u;
        heap->xMinimumEverFreeBytesRemaining = 0u;
        return;
    }
    total -= alignSlack;

    heap->xStart.pxNextFreeBlock = blockAt(aligned);
    heap->xStart.xBlockSize = 0u;

    const uintptr_t end = (aligned + static_cast<uintptr_t>(total) - heapSTRUCT_SIZE) &
                          ~static_cast<uintptr_t>(heapBYTE_ALIGNMENT_MASK);
    heap->pxEnd = blockAt(end);
    heap->pxEnd->xBlockSize = 0u;
    heap->pxEnd->pxNextFreeBlock = nullptr;

    HeapBlockLink_t *first = blockAt(aligned);
    first->xBlockSize = static_cast<uint32_t>(end - aligned);
    first->pxNextFreeBlock = heap->pxEnd;

    heap->xFreeBytesRemaining = first->xBlockSize;
    heap->xMinimumEverFreeBytesRemaining = first->xBlockSize;
}

}  // namespace

extern "C" {

void vHeapCreateStatic(StaticHeap_t *heap, void *pvHeap, size_t xTotalHeapSize)
{
    heap->pvHeap = pvHeap;
    heap->xTotalHeapSize = clampTo32(xTotalHeapSize);
    heap->pxEnd = nullptr;
    heap->xBlockAllocatedBit = heapBLOCK_ALLOCATED_BIT;
    heap->xNumberOfSuccessfulAllocations = 0u;
    heap->xNumberOfSuccessfulFrees = 0u;
    prvHeapInit(heap);
}

void *pvHeapMalloc(StaticHeap_t *heap, size_t xWantedSize)
{
    void *pvReturn = nullptr;
    // Requests with the top bit set (or beyond 32 bits) and empty requests fail.
    if (xWantedSize != 0u && static_cast<uint64_t>(xWantedSize) < heap->xBlockAllocatedBit) {
        const uint32_t wanted =
            ((static_cast<uint32_t>(xWantedSize) + heapBYTE_ALIGNMENT_MASK) & ~heapBYTE_ALIGNMENT_MASK) +
            heapSTRUCT_SIZE;
        if (wanted <= heap->xFreeBytesRemaining) {
            HeapBlockLink_t *pxPreviousBlock = &heap->xStart;
            HeapBlockLink_t *pxBlock = heap->xStart.pxNextFreeBlock;
            while (pxBlock->xBlockSize < wanted && pxBlock->pxNextFreeBlock != nullptr) {
                pxPreviousBlock = pxBlock;
                pxBlock = pxBlock->pxNextFreeBlock;
            }
            if (pxBlock != heap->pxEnd) {
                pvReturn = reinterpret_cast<uint8_t *>(pxBlock) + heapSTRUCT_SIZE;
                pxPreviousBlock->pxNextFreeBlock = pxBlock->pxNextFreeBlock;
                if (pxBlock->xBlockSize - wanted > heapMINIMUM_BLOCK_SIZE) {
                    HeapBlockLink_t *pxNewBlockLink = blockAt(addressOf(pxBlock) + wanted);
                    DebugP_assert((addressOf(pxNewBlockLink) & heapBYTE_ALIGNMENT_MASK) == 0);
                    pxNewBlockLink->xBlockSize = pxBlock->xBlockSize - wanted;
                    pxBlock->xBlockSize = wanted;
                    prvInsertBlockIntoFreeList(heap, pxNewBlockLink);
                }
                heap->xFreeBytesRemaining -= pxBlock->xBlockSize;
                if (heap->xFreeBytesRemaining < heap->xMinimumEverFreeBytesRemaining) {
                    heap->xMinimumEverFreeBytesRemaining = heap->xFreeBytesRemaining;
                }
                pxBlock->xBlockSize |= heap->xBlockAllocatedBit;
                pxBlock->pxNextFreeBlock = nullptr;
                heap->xNumberOfSuccessfulAllocations++;
            }
        }
    }
    DebugP_assert((addressOf(pvReturn) & heapBYTE_ALIGNMENT_MASK) == 0);
    return pvReturn;
}

void vHeapFree(StaticHeap_t *heap, void *pv)
{
    if (pv == nullptr) {
        return;
    }
    HeapBlockLink_t *pxLink = blockAt(addressOf(pv) - heapSTRUCT_SIZE);
    DebugP_assert( ( pxLink->xBlockSize & heap->xBlockAllocatedBit ) != 0 );
    DebugP_assert( pxLink->pxNextFreeBlock == NULL );
    if ((pxLink->xBlockSize & heap->xBlockAllocatedBit) != 0u && pxLink->pxNextFreeBlock == nullptr) {
        pxLink->xBlockSize &= ~heap->xBlockAllocatedBit;
        heap->xFreeBytesRemaining += pxLink->xBlockSize;
        prvInsertBlockIntoFreeList(heap, pxLink);
        heap->xNumberOfSuccessfulFrees++;
    }
}

size_t xHeapGetFreeHeapSize(StaticHeap_t *heap) { return heap->xFreeBytesRemaining; }

size_t xHeapGetMinimumEverFreeHeapSize(StaticHeap_t *heap) { return heap->xMinimumEverFreeBytesRemaining; }

void vHeapGetHeapStats(StaticHeap_t *heap, HeapP_MemStats *pxHeapStats)
{
    uint32_t blocks = 0u;
    uint32_t largest = 0u;
    uint32_t smallest = 0xFFFFFFFFu;
    for (const HeapBlockLink_t *b = heap->xStart.pxNextFreeBlock; b != heap->pxEnd; b = b->pxNextFreeBlock) {
        blocks++;
        largest = (b->xBlockSize > largest) ? b->xBlockSize : largest;
        smallest = (b->xBlockSize < smallest) ? b->xBlockSize : smallest;
    }
    pxHeapStats->sizeOfLargestFreeBlockInBytes = largest;
    pxHeapStats->sizeOfSmallestFreeBlockInBytes = smallest;
    pxHeapStats->numberOfFreeBlocks = blocks;
    pxHeapStats->availableHeapSpaceInBytes = heap->xFreeBytesRemaining;
    pxHeapStats->numberOfSuccessfulAllocations = heap->xNumberOfSuccessfulAllocations;
    pxHeapStats->numberOfSuccessfulFrees = heap->xNumberOfSuccessfulFrees;
    pxHeapStats->minimumEverFreeBytesRemaining = heap->xMinimumEverFreeBytesRemaining;
}

}  // extern "C"
