// A recording heap for the algorithm libraries' allocation hooks: a static
// pool (no host heap, so the tests also run on the device), a log of every
// allocation and release with its size, and an optional failure of the n-th
// allocation.
//
//   TEST_HEAP_HOOKS(classifier)   defines classifier_malloc / classifier_free
#pragma once

#include <stddef.h>
#include <stdint.h>

struct TestHeap {
    static constexpr uint32_t kPoolBytes = 24 * 1024;
    static constexpr int kMaxBlocks = 16;
    struct Block {
        void *ptr;
        uint32_t size;
        bool live;
    };

    alignas(8) uint8_t pool[kPoolBytes];
    uint32_t used;
    Block blocks[kMaxBlocks];
    int count;        // allocations that succeeded
    int calls;        // allocation calls
    int releases;     // release calls
    int badReleases;  // releases of unknown blocks or with another size
    int failAt;       // the call (0-based) that fails; -1: none

    void reset()
    {
        used = 0;
        count = calls = releases = badReleases = 0;
        failAt = -1;
    }

    void *alloc(uint32_t size)
    {
        const int call = calls++;
        if ((call == failAt) || (count == kMaxBlocks) || (size > kPoolBytes - used)) {
            return nullptr;
        }
        void *p = pool + used;
        used += (size + 7u) & ~7u;
        blocks[count++] = {p, size, true};
        return p;
    }

    void release(void *p, uint32_t size)
    {
        releases++;
        for (int i = 0; i < count; i++) {
            if (blocks[i].live && (blocks[i].ptr == p)) {
                blocks[i].live = false;
                if (blocks[i].size != size) {
                    badReleases++;
                }
                return;
            }
        }
        badReleases++;
    }

    int liveBlocks() const
    {
        int n = 0;
        for (int i = 0; i < count; i++) {
            n += blocks[i].live ? 1 : 0;
        }
        return n;
    }
};

inline TestHeap gTestHeap;

#define TEST_HEAP_HOOKS(prefix)                                                              \
    extern "C" void *prefix##_malloc(uint32_t sizeInBytes) { return gTestHeap.alloc(sizeInBytes); } \
    extern "C" void prefix##_free(void *ptr, uint32_t sizeInBytes) { gTestHeap.release(ptr, sizeInBytes); }
