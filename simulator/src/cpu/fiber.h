// Host execution contexts for the simulated core: each runs on its own
// stack inside the simulator's stack area. Switching is annotated for
// AddressSanitizer.
#pragma once

#include <cstddef>
#include <ucontext.h>

namespace sim {

struct Fiber {
    ucontext_t context{};
    void *stack = nullptr;  // lowest address; nullptr for the host's own context
    size_t stack_size = 0;
};

// Prepares `fiber` to run entry() on the given stack at its first switch.
void fiber_prepare(Fiber &fiber, void *stack, size_t size, void (*entry)());
// Saves the running context into `from` and resumes `to`.
void fiber_switch(Fiber &from, Fiber &to);
// First call inside a fiber's entry: completes the switch that started it.
void fiber_started();

}  // namespace sim
