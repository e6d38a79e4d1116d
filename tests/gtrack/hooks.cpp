// Program hooks of the group tracker for its tests.
#include "hooks.h"

#include <cstddef>

#include <alg/gtrack/gtrack.h>

namespace {

// The arena backs every allocation; released space is not reused, and only reset() sets the fill
// mark back to zero.
constexpr uint32_t kArenaBytes = 64U * 1024U;
constexpr uint32_t kMaxBlocks = 512U;
constexpr uint32_t kLogRecords = 64U;

// One record per successful allocation, kept after release with live false, so a second release of
// the same pointer finds no live match and counts as unknown.
struct Block {
    uint8_t *ptr;
    uint32_t size;
    bool live;
};

// Aligned to 8, so rounding each start offset up to 8 also aligns each returned address.
alignas(8) uint8_t gArena[kArenaBytes];
uint32_t gArenaUsed;
Block gBlocks[kMaxBlocks];
uint32_t gNumBlocks;
// Countdown to a forced failure; a negative value means none is pending.
int32_t gFailAt = -1;
uint32_t gAllocations;
uint32_t gLive;
uint32_t gSizeMismatches;
uint32_t gUnknownReleases;
bool gExhausted;

uint32_t gLogCalls;
uint8_t gLogLevels[kLogRecords];
const char *gLogFormats[kLogRecords];

hooks::AssertRecord gAssert;

}  // namespace

namespace hooks {

void reset()
{
    // Only counts and marks are zeroed; the block table is refilled from entry 0 and the log from
    // record 0.
    gArenaUsed = 0U;
    gNumBlocks = 0U;
    gFailAt = -1;
    gAllocations = 0U;
    gLive = 0U;
    gSizeMismatches = 0U;
    gUnknownReleases = 0U;
    gExhausted = false;
    gLogCalls = 0U;
    gAssert = AssertRecord{0U, nullptr, nullptr, 0, nullptr};
}

void failAllocationAt(int32_t n) { gFailAt = n; }
uint32_t allocations() { return gAllocations; }
uint32_t liveBlocks() { return gLive; }
uint32_t sizeMismatches() { return gSizeMismatches; }
uint32_t unknownReleases() { return gUnknownReleases; }
bool exhausted() { return gExhausted; }
uint32_t logCalls() { return gLogCalls; }
uint8_t logLevel(uint32_t i) { return (i < kLogRecords) ? gLogLevels[i] : 0U; }
const char *logFormat(uint32_t i) { return (i < kLogRecords) ? gLogFormats[i] : ""; }
const AssertRecord &assertion() { return gAssert; }

}  // namespace hooks

extern "C" {

void *gtrack_alloc(uint32_t numElements, uint32_t sizeInBytes)
{
    // Every call moves the countdown, even one that later fails for lack of space. For example,
    // failAllocationAt(2) lets two calls through, then the third returns null and disables further
    // failures. A forced failure sets neither gExhausted nor any counter.
    if (gFailAt >= 0) {
        if (gFailAt == 0) {
            gFailAt = -1;
            return nullptr;
        }
        gFailAt--;
    }
    const uint32_t size = numElements * sizeInBytes;
    // Rounds the fill mark up to a multiple of 8; for example, 13 becomes 16.
    const uint32_t start = (gArenaUsed + 7U) & ~7U;
    if ((size == 0U) || (start + size > kArenaBytes) || (gNumBlocks == kMaxBlocks)) {
        gExhausted = true;
        return nullptr;
    }
    gArenaUsed = start + size;
    gBlocks[gNumBlocks++] = Block{&gArena[start], size, true};
    gAllocations++;
    gLive++;
    return &gArena[start];
}

void gtrack_free(void *pFree, uint32_t sizeInBytes)
{
    // Finds the first live block at this address; a size that differs from the request still
    // releases the block and is only counted.
    for (uint32_t i = 0U; i < gNumBlocks; i++) {
        if ((gBlocks[i].ptr == pFree) && gBlocks[i].live) {
            gBlocks[i].live = false;
            gLive--;
            if (gBlocks[i].size != sizeInBytes) {
                gSizeMismatches++;
            }
            return;
        }
    }
    // Null pointers, pointers outside the table and pointers already released all end here.
    gUnknownReleases++;
}

void gtrack_log(GTRACK_VERBOSE_TYPE level, const char *format, ...)
{
    // Only the first kLogRecords calls are stored, but every call is counted; the variadic
    // arguments are ignored.
    if (gLogCalls < kLogRecords) {
        gLogLevels[gLogCalls] = level;
        gLogFormats[gLogCalls] = format;
    }
    gLogCalls++;
}

void _DebugP_assert(int expression, const char *file, const char *function, int line, const char *expressionString)
{
    // The hook returns in both cases; each failure overwrites the record, so it holds the latest
    // one while count keeps the total.
    if (expression == 0) {
        gAssert.count++;
        gAssert.file = file;
        gAssert.function = function;
        gAssert.line = line;
        gAssert.expression = expressionString;
    }
}

}  // extern "C"
