/*
 * Switches the simulated core between ucontext execution contexts, each on its own stack.
 * fiber_prepare sets a context to start at entry(), fiber_switch saves one context and resumes
 * another, and fiber_started must be the first call inside an entry. Under AddressSanitizer each
 * switch is annotated so the sanitizer knows which stack is live.
 */
#include "fiber.h"

#include "sim/report.h"

#if defined(__SANITIZE_ADDRESS__)
#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#define SIM_ASAN 1
#endif

namespace sim {

namespace {
#if defined(SIM_ASAN)
// Bounds of the host thread's own stack, for switches back to it.
void host_stack(void **bottom, size_t *size)
{
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstack(&attr, bottom, size);
    pthread_attr_destroy(&attr);
}
#endif
}  // namespace

void fiber_prepare(Fiber &fiber, void *stack, size_t size, void (*entry)())
{
    if (getcontext(&fiber.context) != 0) {
        fail(Outcome::kUsage, "getcontext failed");
    }
    fiber.stack = stack;
    fiber.stack_size = size;
    fiber.context.uc_stack.ss_sp = stack;
    fiber.context.uc_stack.ss_size = size;
    // With no uc_link, the thread exits if entry() returns.
    fiber.context.uc_link = nullptr;
    makecontext(&fiber.context, entry, 0);
}

void fiber_switch(Fiber &from, Fiber &to)
{
#if defined(SIM_ASAN)
    void *fake = nullptr;
    void *bottom = to.stack;
    size_t size = to.stack_size;
    // A null stack marks the host thread's own context, whose bounds come from its pthread
    // attributes.
    if (bottom == nullptr) {
        host_stack(&bottom, &size);
    }
    __sanitizer_start_switch_fiber(&fake, bottom, size);
#endif
    swapcontext(&from.context, &to.context);
#if defined(SIM_ASAN)
    // Runs only once this context is resumed, completing the switch back into it.
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
}

void fiber_started()
{
#if defined(SIM_ASAN)
    __sanitizer_finish_switch_fiber(nullptr, nullptr, nullptr);
#endif
}

}  // namespace sim
