// How a simulated run ends, and the reports that end it.
#pragma once

#include <cstdint>

namespace sim {

// Exit statuses of a simulated run. A firmware program that calls exit(n)
// ends with n (0 to 63); the simulator's own verdicts use the values below.
enum class Outcome : int {
    kUsage = 64,          // bad command line or set-up failure of the simulator
    kAssert = 65,         // a failed assertion stopped the program
    kFault = 66,          // a fault or unexpected exception handler was entered
    kDeadlock = 67,       // the core waits and nothing can ever wake it
    kBusError = 68,       // access to no device, or to an unknown register of one
    kDirectAccess = 69,   // a register address was dereferenced directly
    kTimeLimit = 70,      // the virtual-time limit was reached
    kParked = 71,         // the program parked itself in a loop only a debugger ends
    kModelError = 72,     // a model was driven in a way the device does not allow
    kNoVerdict = 73,      // the program ended without printing its verdict
    kFailVerdict = 74,    // the program printed its failure verdict
    kInputEnded = 75,     // the program waits for typed input and its input has ended
};

// Prints "sim: <message>" on standard error and ends the run with the outcome.
[[noreturn]] void fail(Outcome outcome, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A handler installed here sees every failure before the run ends: the
// runner restores the terminal; a test may record the failure and leave
// (longjmp). If it returns, the run ends as usual.
using FailHandler = void (*)(Outcome outcome, const char *message);
void set_fail_handler(FailHandler handler);

}  // namespace sim
