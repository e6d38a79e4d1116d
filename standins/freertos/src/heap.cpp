// Memory of dynamically created kernel objects: the C runtime's heap, used
// with the scheduler suspended so that tasks never meet inside it.
//
// On the device that is the C library's malloc over the image's heap
// section. In the simulation build the host's malloc hands out memory that
// is not on the device's bus, so the C runtime's heap is an arena inside the
// firmware image instead, with a first-fit allocator of its own.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "FreeRTOS.h"
#include "task.h"

#if defined(KIT_SIM)

namespace {

// Large enough for every program's C-runtime heap (8 KiB, 32 KiB for the
// POSIX demonstration).
constexpr size_t kArenaSize = 64u * 1024u;
constexpr size_t kAlign = 8u;

struct Block {
    size_t size;  // bytes of the whole block, header included
    Block *next;  // next free block, by address (free blocks only)
};
constexpr size_t kHeader = (sizeof(Block) + kAlign - 1u) & ~(kAlign - 1u);

alignas(kAlign) uint8_t gArena[kArenaSize];
Block *gFree = nullptr;
bool gReady = false;

void prepare()
{
    gFree = reinterpret_cast<Block *>(gArena);
    gFree->size = kArenaSize;
    gFree->next = nullptr;
    gReady = true;
}

void *arenaAlloc(size_t size)
{
    if (!gReady) {
        prepare();
    }
    if (size == 0u || size > kArenaSize) {
        return nullptr;
    }
    const size_t need = (size + kHeader + kAlign - 1u) & ~(kAlign - 1u);
    for (Block **link = &gFree; *link != nullptr; link = &(*link)->next) {
        Block *b = *link;
        if (b->size < need) {
            continue;
        }
        if (b->size - need >= kHeader + kAlign) {
            // Split: the rest stays free.
            Block *rest = reinterpret_cast<Block *>(reinterpret_cast<uint8_t *>(b) + need);
            rest->size = b->size - need;
            rest->next = b->next;
            *link = rest;
            b->size = need;
        } else {
            *link = b->next;
        }
        return reinterpret_cast<uint8_t *>(b) + kHeader;
    }
    return nullptr;
}

void arenaFree(void *p)
{
    Block *b = reinterpret_cast<Block *>(static_cast<uint8_t *>(p) - kHeader);
    // Insert by address and merge with the neighbours.
    Block **link = &gFree;
    while (*link != nullptr && *link < b) {
        link = &(*link)->next;
    }
    b->next = *link;
    *link = b;
    if (b->next != nullptr && reinterpret_cast<uint8_t *>(b) + b->size == reinterpret_cast<uint8_t *>(b->next)) {
        b->size += b->next->size;
        b->next = b->next->next;
    }
    if (link != &gFree) {
        Block *prev = reinterpret_cast<Block *>(reinterpret_cast<uint8_t *>(link) - offsetof(Block, next));
        if (reinterpret_cast<uint8_t *>(prev) + prev->size == reinterpret_cast<uint8_t *>(b)) {
            prev->size += b->size;
            prev->next = b->next;
        }
    }
}

}  // namespace

#define KIT_CRT_MALLOC arenaAlloc
#define KIT_CRT_FREE arenaFree
#else
#define KIT_CRT_MALLOC malloc
#define KIT_CRT_FREE free
#endif

extern "C" {

void *pvPortMalloc(size_t xSize)
{
    vTaskSuspendAll();
    void *p = KIT_CRT_MALLOC(xSize);
    (void)xTaskResumeAll();
    return p;
}

void vPortFree(void *pv)
{
    if (pv == nullptr) {
        return;
    }
    vTaskSuspendAll();
    KIT_CRT_FREE(pv);
    (void)xTaskResumeAll();
}

}  // extern "C"
