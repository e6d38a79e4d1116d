// The simulated Cortex-M4F core as the simulator provides it today: firmware
// code runs natively on the host, on stacks inside the 32-bit address space,
// and calls into the core for register accesses, special registers and WFI.
// Every basic block of firmware code costs one cycle of 160 MHz virtual time
// (the build instruments it); pending exceptions are taken at basic blocks,
// after bus accesses, when a mask is lowered and on WFI, by calling the
// handler named in the vector table on the current stack, as the core does.
#pragma once

#include <cstdint>

#include "sim/time.h"

namespace sim {

class Machine;

namespace cpu {

constexpr uint64_t kClockHz = 160'000'000;
constexpr Time kCycle = kPicosecondsPerSecond / kClockHz;

// Cycles charged for a bus access and for exception entry and return.
constexpr uint64_t kAccessCycles = 4;
constexpr uint64_t kExceptionEntryCycles = 12;
constexpr uint64_t kExceptionReturnCycles = 10;

// Back to the core's reset state (thread mode, masks clear, time of the bus).
void reset();

// Starts the core's clock at `t` instead of 0 (a run that follows a device
// reset goes on in the same virtual time). Call after reset().
void start_at(Time t);

// Virtual time of the core.
Time now();

// Runs entry(arg) on the simulated core's main stack in thread mode and
// returns when it returns. The main stack's top is `stack_top`.
void run(void (*entry)(void *), void *arg, uint32_t stack_top);

// Ends the run with a time-limit failure once virtual time passes `limit`.
void set_time_limit(Time limit);

// Lets virtual time pass while the core waits (as WFI with all masks open
// would, but without taking exceptions): for tests driving models directly.
void idle_until(Time t);

// Cycles charged by skipped waits since reset (see simulator/src/cpu/cpu.cpp),
// and whether this run skips waits at all (the setting core.skip_waits; the
// sanitizer build always steps every block).
uint64_t skipped_cycles();
bool skips_waits();
uint32_t basepri();
uint32_t primask();
bool on_core();

// Size of each host stack the core runs on.
uint32_t host_stack_size();

}  // namespace cpu
}  // namespace sim
