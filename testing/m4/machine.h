// Services of the emulated machine (QEMU mps2-an386) that the test runner
// uses: the debugger console and exit through semihosting, the command line,
// stack and heap use, and the test in progress for fault and time reports.
#ifndef KIT_M4_MACHINE_H_
#define KIT_M4_MACHINE_H_

#include <cstddef>
#include <cstdint>

namespace kit_m4 {

// Exit statuses of a test program.
constexpr int kExitPassed = 0;
constexpr int kExitFailed = 1;     // at least one test failed
constexpr int kExitNoTest = 2;     // no test ran
constexpr int kExitFault = 3;      // a fault or unexpected exception
constexpr int kExitTimeLimit = 4;  // a test ran past its time limit

// Writes text to the debugger console at once (no buffering).
void consoleWrite(const char *text);

// Copies the program's command line into buffer (NUL-terminated); false if none.
bool commandLine(char *buffer, size_t size);

// Ends the program with status.
[[noreturn]] void exitProgram(int status);

struct Usage {
    uint32_t used;
    uint32_t size;
};
// Deepest use of the test stack so far (high-water mark of its fill pattern).
Usage stackUsage();
// Heap claimed so far through the C library's allocator.
Usage heapUsage();

// The test in progress, named in fault and time-limit reports; starts its time.
void testStarting(const char *suite, const char *name);
void testFinished();

// Writes out what the runner has buffered for the console (also called by
// the fault handlers before their report).
void flushOutput();

}  // namespace kit_m4

#endif  // KIT_M4_MACHINE_H_
