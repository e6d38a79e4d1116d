// Program hooks of the group tracker for its tests: an allocator over a
// static arena that checks every release against its allocation and can
// fail on request, a log that records formats and levels, and a recording
// assertion (it returns, so that a test can see what was reported).
#ifndef GTRACK_TEST_HOOKS_H_
#define GTRACK_TEST_HOOKS_H_

#include <cstdint>

namespace hooks {

// Clears the arena, the counters, the log and the assertion record.
void reset();
// The n-th allocation from now (0 = the next) returns null; -1 disables.
void failAllocationAt(int32_t n);

uint32_t allocations();     // successful allocations
uint32_t liveBlocks();      // allocated and not yet released
uint32_t sizeMismatches();  // releases whose size differs from the request
uint32_t unknownReleases(); // releases of a block that is not live
bool exhausted();           // the arena ran out (the test is misconfigured)

uint32_t logCalls();
// Level and format of log call i (the first 64 calls are kept).
uint8_t logLevel(uint32_t i);
const char *logFormat(uint32_t i);

struct AssertRecord {
    uint32_t count;
    const char *file;
    const char *function;
    int line;
    const char *expression;
};
const AssertRecord &assertion();

}  // namespace hooks

#endif  // GTRACK_TEST_HOOKS_H_
