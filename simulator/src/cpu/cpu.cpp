// The native CPU provider of the simulated core (see sim/cpu.h).
#include "sim/cpu.h"

#include <cinttypes>
#include <csetjmp>
#include <cstdio>

#include "fiber.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include "sim/machine.h"
#include "sim/models/power.h"
#include "sim/report.h"
#include "simcpu.h"

namespace sim::cpu {

namespace {

constexpr uint8_t kPriorityBits = 0xE0u;
constexpr uint64_t kNeverCycle = ~uint64_t{0};
constexpr uint32_t kPage = 4096;
constexpr uint32_t kMaxContexts = 64;  // task contexts, the main context (0) included
constexpr uint32_t kMinContextStack = 16u * 1024u;  // room for the simulator's own frames on top of the task's

// A task context of an RTOS kernel (simcpu_context*): its own host stack.
struct Context {
    Fiber fiber;
    uint8_t *stack = nullptr;  // lowest usable byte; nullptr while no stack is mapped for the slot
    uint32_t size = 0;
    uint32_t top = 0;
    void (*entry)(void *) = nullptr;
    void *arg = nullptr;
    bool used = false;
};

struct State {
    uint64_t cycles = 0;              // core clock cycles since reset
    uint64_t check_at = kNeverCycle;  // cycle count at which the slow path runs
    bool on_core = false;             // firmware code runs on the simulated core
    bool attention = false;           // the exception state changed
    uint32_t in_sim = 0;              // depth of simulator code running (not firmware)
    uint32_t basepri = 0;
    uint32_t primask = 0;
    Time limit = kNever;
    Fiber host;
    Fiber main;
    uint8_t *main_stack = nullptr;
    uint32_t main_stack_top = 0;
    void (*entry)(void *) = nullptr;
    void *entry_arg = nullptr;
    Context contexts[kMaxContexts];  // slot 0 stands for the main context
    uint32_t current_context = SIMCPU_MAIN_CONTEXT;
    uint32_t stack_cursor = kStackAreaBase;  // task stacks are mapped upwards from here
    std::jmp_buf lpds_point;                 // host context kept over deep sleep
    bool lpds_saved = false;
};

State g;

// Marks simulator code: basic blocks counted by the instrumentation while it
// runs (inline simulator functions compiled into firmware units) are neither
// charged as CPU time nor delivery points.
struct SimScope {
    SimScope() { ++g.in_sim; }
    ~SimScope() { --g.in_sim; }
    SimScope(const SimScope &) = delete;
    SimScope &operator=(const SimScope &) = delete;
};

Machine &machine() { return Machine::instance(); }

uint64_t cycle_of(Time t) { return t == kNever ? kNeverCycle : (t + kCycle - 1) / kCycle; }

int boost()
{
    if (g.primask != 0) {
        return 0;
    }
    return g.basepri != 0 ? static_cast<int>(g.basepri) : kNoBoost;
}

void on_exception_state_change(void *)
{
    g.attention = true;
    if (g.on_core) {
        g.check_at = 0;
    }
}

void rearm()
{
    if (!g.on_core) {
        g.check_at = kNeverCycle;
        return;
    }
    if (g.attention) {
        g.check_at = 0;
        return;
    }
    uint64_t next = cycle_of(machine().bus().scheduler().next_due());
    uint64_t limit = cycle_of(g.limit);
    g.check_at = next < limit ? next : limit;
}

void check_limit()
{
    if (machine().bus().now() > g.limit) {
        // Said in milliseconds when the limit is a whole number of them (the
        // runner's --time-limit-ms), else in microseconds.
        if (g.limit % milliseconds(1) == 0) {
            fail(Outcome::kTimeLimit, "virtual-time limit of %" PRIu64 " ms reached",
                 static_cast<uint64_t>(g.limit / milliseconds(1)));
        }
        fail(Outcome::kTimeLimit, "virtual-time limit of %" PRIu64 " us reached", static_cast<uint64_t>(g.limit / 1000000u));
    }
}

// Brings the bus's time up to the core's and runs the events that are due.
void sync()
{
    Scheduler &s = machine().bus().scheduler();
    s.advance_to(g.cycles * kCycle);
    s.run_due();
    check_limit();
}

void take(uint32_t exception)
{
    Machine &m = machine();
    m.scs().activate(exception);
    uint32_t vector_addr = m.scs().vtor() + 4u * exception;
    if (!m.bus().is_memory(vector_addr, 4)) {
        fail(Outcome::kFault, "exception %u: vector table entry at 0x%08" PRIX32 " is not in memory", exception,
             vector_addr);
    }
    uint32_t handler = m.bus().read(vector_addr, 4, Initiator::kCpu);
    if (!m.is_code(handler)) {
        fail(Outcome::kFault, "exception %u: vector 0x%08" PRIX32 " (from 0x%08" PRIX32 ") is not code", exception,
             handler, vector_addr);
    }
    g.cycles += kExceptionEntryCycles;
    sync();
    // The handler is firmware: it runs outside the simulator's scope.
    const uint32_t depth = g.in_sim;
    g.in_sim = 0;
    reinterpret_cast<void (*)()>(static_cast<uintptr_t>(handler))();
    g.in_sim = depth;
    g.cycles += kExceptionReturnCycles;
    m.scs().deactivate(exception);
    sync();
}

// Takes every exception that preempts now, most urgent first; tail-chains.
void deliver()
{
    if (!g.on_core) {
        return;
    }
    for (;;) {
        g.attention = false;
        uint32_t exception = machine().scs().preempting(boost());
        if (exception == 0) {
            break;
        }
        take(exception);
    }
    rearm();
}

// The device's main stack is 8 KiB. Host frames are larger than the core's
// (and much larger under AddressSanitizer), so the main stack is watched
// against a budget scaled from it; a program that needs more would overflow
// on the device.
#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t kMainStackBudget = 8u * 8192u + 96u * 1024u;
#else
constexpr uintptr_t kMainStackBudget = 4u * 8192u + 32u * 1024u;
#endif

void check_main_stack()
{
    if (g.current_context != SIMCPU_MAIN_CONTEXT || g.main_stack_top == 0) {
        return;
    }
    const uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (sp < g.main_stack_top && g.main_stack_top - sp > kMainStackBudget) {
        fail(Outcome::kFault, "main stack overflow: %" PRIuPTR " bytes in use, more than the %" PRIuPTR
             " the device's 8 KiB stack stands for here", static_cast<uintptr_t>(g.main_stack_top - sp),
             kMainStackBudget);
    }
}

void slow_path()
{
    SimScope scope;
    check_main_stack();
    sync();
    deliver();
}

Fiber &fiber_of(uint32_t context) { return context == SIMCPU_MAIN_CONTEXT ? g.main : g.contexts[context].fiber; }

Context &task_context(uint32_t context, const char *what)
{
    if (context == SIMCPU_MAIN_CONTEXT || context >= kMaxContexts || !g.contexts[context].used) {
        fail(Outcome::kModelError, "%s: there is no task context %" PRIu32, what, context);
    }
    return g.contexts[context];
}

// First run of a task context: it was switched to from inside a PendSV
// handler, so it completes that handler's exception return first (as take()
// does when a handler returns), then runs its entry in thread mode.
void context_entry()
{
    fiber_started();
    g.in_sim = 1;
    g.cycles += kExceptionReturnCycles;
    machine().scs().deactivate(kExcPendSV);
    sync();
    deliver();
    g.in_sim = 0;
    const Context &c = g.contexts[g.current_context];
    c.entry(c.arg);
    fail(Outcome::kModelError, "the entry function of task context %" PRIu32 " returned", g.current_context);
}

void release_contexts()
{
    for (Context &c : g.contexts) {
        c.used = false;
    }
    g.current_context = SIMCPU_MAIN_CONTEXT;
}

void main_entry()
{
    fiber_started();
    g.entry(g.entry_arg);
    g.on_core = false;
    g.check_at = kNeverCycle;
    fiber_switch(g.main, g.host);
}

// Low-power deep sleep: the device powers down (the core and every block
// outside the always-on domain lose their state), time moves to the first
// wake-up event, and the core starts again at the resume address stored in
// the power manager. That routine's simcpu_lpdsResume returns from the
// simcpu_lpdsEnter that saved the host context.
[[noreturn]] void deep_sleep()
{
    Machine &m = machine();
    Scheduler &s = m.bus().scheduler();
    if (m.scs().active_depth() != 0) {
        fail(Outcome::kModelError, "deep sleep entered from exception %u: the context kept over it is thread mode's",
             m.scs().active_exception());
    }
    if (!g.lpds_saved) {
        fail(Outcome::kModelError, "deep sleep entered outside simcpu_lpdsEnter: there is no context to resume");
    }
    power::power_down();
    g.basepri = 0;
    g.primask = 0;
    for (;;) {
        const Time wake = power::wake_time();
        if (wake <= g.cycles * kCycle) {
            break;
        }
        const Time next = s.next_due() < wake ? s.next_due() : wake;
        if (next == kNever || (wake == kNever && !s.can_change_device())) {
            fail(Outcome::kDeadlock, "the device is in deep sleep, and no wake-up source can ever fire");
        }
        if (next > g.limit) {
            s.advance_to(g.limit + 1);
            check_limit();
        }
        if (cycle_of(next) > g.cycles) {
            g.cycles = cycle_of(next);
        }
        sync();
    }
    const uint32_t resume = power::wake();
    if (!m.is_code(resume & ~1u)) {
        fail(Outcome::kFault, "the resume address 0x%08" PRIX32 " after deep sleep is not code", resume);
    }
    g.attention = true;
    g.in_sim = 0;  // the resume routine is firmware
    reinterpret_cast<void (*)()>(static_cast<uintptr_t>(resume & ~1u))();
    fail(Outcome::kFault, "the resume routine after deep sleep returned");
}

}  // namespace

uint32_t host_stack_size()
{
#if defined(__SANITIZE_ADDRESS__)
    return 1024u * 1024u;
#else
    return 256u * 1024u;
#endif
}

void reset()
{
    g.cycles = 0;
    g.in_sim = 0;
    g.attention = false;
    g.basepri = 0;
    g.primask = 0;
    g.check_at = kNeverCycle;
    g.lpds_saved = false;
    release_contexts();
    machine().scs().set_change_listener(on_exception_state_change, nullptr);
}

void start_at(Time t)
{
    g.cycles = cycle_of(t);
    machine().bus().scheduler().advance_to(g.cycles * kCycle);
}

Time now() { return g.cycles * kCycle; }

void run(void (*entry)(void *), void *arg, uint32_t stack_top)
{
    if (g.on_core) {
        fail(Outcome::kModelError, "the simulated core is already running");
    }
    if (g.main_stack == nullptr) {
        g.main_stack = machine().map_stack(stack_top, host_stack_size(), "main stack");
        g.main_stack_top = stack_top;
    } else if (stack_top != g.main_stack_top) {
        fail(Outcome::kModelError, "main stack top moved from 0x%08" PRIX32 " to 0x%08" PRIX32, g.main_stack_top,
             stack_top);
    }
    machine().scs().set_change_listener(on_exception_state_change, nullptr);
    g.entry = entry;
    g.entry_arg = arg;
    release_contexts();
    fiber_prepare(g.main, g.main_stack, host_stack_size(), main_entry);
    g.on_core = true;
    g.attention = true;
    rearm();
    fiber_switch(g.host, g.main);
}

void set_time_limit(Time limit)
{
    g.limit = limit;
    rearm();
}

void idle_until(Time t)
{
    Scheduler &s = machine().bus().scheduler();
    while (s.next_due() <= t) {
        s.advance_to(s.next_due());
        s.run_due();
    }
    s.advance_to(t);
    if (t / kCycle > g.cycles) {
        g.cycles = t / kCycle;
    }
}

uint32_t basepri() { return g.basepri; }
uint32_t primask() { return g.primask; }
bool on_core() { return g.on_core; }

}  // namespace sim::cpu

using namespace sim;
using namespace sim::cpu;

// Called by the compiler's instrumentation at every basic block of firmware code.
extern "C" void __sanitizer_cov_trace_pc(void)
{
    if (g.on_core && g.in_sim == 0) {
        if (++g.cycles >= g.check_at) {
            slow_path();
        }
    }
}

extern "C" uint32_t simcpu_read(uint32_t addr, uint32_t size)
{
    SimScope scope;
    g.cycles += kAccessCycles;
    sync();
    uint32_t value = machine().bus().read(addr, size, Initiator::kCpu);
    deliver();
    return value;
}

extern "C" void simcpu_write(uint32_t addr, uint32_t size, uint32_t value)
{
    SimScope scope;
    g.cycles += kAccessCycles;
    sync();
    machine().bus().write(addr, size, value, Initiator::kCpu);
    deliver();
}

extern "C" uint32_t simcpu_busAddress(const volatile void *ptr)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    if (p > 0xFFFFFFFFu) {
        fail(Outcome::kModelError, "host address %p is not a 32-bit bus address", const_cast<void *>(ptr));
    }
    return static_cast<uint32_t>(p);
}

extern "C" uint32_t simcpu_getBasepri(void) { return g.basepri; }

extern "C" void simcpu_setBasepri(uint32_t value)
{
    SimScope scope;
    uint32_t old = g.basepri;
    g.basepri = value & kPriorityBits;
    // Lowering the mask (0 means none) makes waiting exceptions deliverable.
    if (g.basepri == 0 || (old != 0 && g.basepri > old)) {
        g.attention = true;
        deliver();
    }
}

extern "C" uint32_t simcpu_getPrimask(void) { return g.primask; }

extern "C" void simcpu_setPrimask(uint32_t value)
{
    SimScope scope;
    g.primask = value & 1u;
    if (g.primask == 0) {
        g.attention = true;
        deliver();
    }
}

extern "C" void simcpu_wfi(void)
{
    SimScope scope;
    Machine &m = machine();
    Scheduler &s = m.bus().scheduler();
    sync();
    // With SLEEPDEEP set the wait is the device's idle, or its deep sleep
    // when the power manager requests one; in idle the wake-up interrupt
    // controller sees every enabled line that becomes pending.
    const bool sleep_deep = m.scs().sleep_deep();
    if (sleep_deep && power::deep_sleep_requested()) {
        deep_sleep();
    }
    static Signal &deep_sleep_pending = m.bus().signal("core.deep_sleep_pending");
    // WFI ends when an exception would preempt with PRIMASK clear; BASEPRI still applies.
    const int wake_boost = g.basepri != 0 ? static_cast<int>(g.basepri) : kNoBoost;
    for (;;) {
        if (sleep_deep) {
            deep_sleep_pending.set(m.scs().pending_enabled_lines());
        }
        if (m.scs().wakes(wake_boost)) {
            break;
        }
        Time next = s.next_due();
        if (next == kNever || !s.can_change_device()) {
            fail(Outcome::kDeadlock, "the core waits for an interrupt, and nothing can ever raise one");
        }
        if (next > g.limit) {
            s.advance_to(g.limit + 1);
            check_limit();
        }
        if (cycle_of(next) > g.cycles) {
            g.cycles = cycle_of(next);
        }
        sync();
    }
    deep_sleep_pending.set(0);
    g.attention = true;
    deliver();
}

extern "C" void simcpu_lpdsEnter(void (*enterFxn)(void))
{
    if (setjmp(g.lpds_point) != 0) {
        g.lpds_saved = false;
        return;
    }
    g.lpds_saved = true;
    enterFxn();
    fail(Outcome::kModelError, "the deep-sleep entry returned without entering deep sleep");
}

extern "C" void simcpu_lpdsResume(void)
{
    if (!g.lpds_saved) {
        fail(Outcome::kModelError, "resume after deep sleep without a saved context");
    }
    std::longjmp(g.lpds_point, 1);
}

extern "C" void simcpu_barrier(void) {}

extern "C" void simcpu_haltPoint(uint32_t kind, const char *what)
{
    switch (kind) {
    case SIMCPU_HALT_ASSERT:
        fail(Outcome::kAssert, "assertion stop: %s", what);
    case SIMCPU_HALT_FAULT:
        fail(Outcome::kFault, "fault: %s", what);
    default:
        fail(Outcome::kParked, "parked: %s", what);
    }
}

extern "C" uint32_t simcpu_contextCreate(void (*entry)(void *arg), void *arg, uint32_t stackSize)
{
    SimScope scope;
    if (entry == nullptr) {
        fail(Outcome::kModelError, "task context without an entry function");
    }
    const uint32_t size = stackSize <= kMinContextStack ? kMinContextStack : (stackSize + kPage - 1) / kPage * kPage;
    // A released slot whose stack is large enough (the smallest such), else a new stack.
    uint32_t best = 0;
    uint32_t fresh = 0;
    for (uint32_t i = 1; i < kMaxContexts; ++i) {
        const Context &c = g.contexts[i];
        if (c.used) {
            continue;
        }
        if (c.stack == nullptr) {
            fresh = fresh == 0 ? i : fresh;
        } else if (c.size >= size && (best == 0 || c.size < g.contexts[best].size)) {
            best = i;
        }
    }
    if (best == 0) {
        // Task stacks grow upwards from the bottom of the stack area; the main
        // stack (and its guard page) lies at the top.
        const uint64_t top = uint64_t{g.stack_cursor} + kPage + size;
        const uint64_t limit = uint64_t{g.main_stack_top} - host_stack_size() - kPage;
        if (fresh == 0 || top > limit) {
            return 0;
        }
        Context &c = g.contexts[fresh];
        c.stack = machine().map_stack(static_cast<uint32_t>(top), size, "task context stack");
        c.size = size;
        c.top = static_cast<uint32_t>(top);
        g.stack_cursor = static_cast<uint32_t>(top);
        best = fresh;
    }
    Context &c = g.contexts[best];
#if defined(__SANITIZE_ADDRESS__)
    // A released context's stack may still carry the poisoning of the frames it left behind.
    __asan_unpoison_memory_region(c.stack, c.size);
#endif
    c.entry = entry;
    c.arg = arg;
    c.used = true;
    fiber_prepare(c.fiber, c.stack, c.size, context_entry);
    return best;
}

extern "C" uint32_t simcpu_contextStackTop(uint32_t context)
{
    return context == SIMCPU_MAIN_CONTEXT ? g.main_stack_top : task_context(context, "stack top").top;
}

extern "C" uint32_t simcpu_contextStackSize(uint32_t context)
{
    return context == SIMCPU_MAIN_CONTEXT ? host_stack_size() : task_context(context, "stack size").size;
}

extern "C" uint32_t simcpu_contextCurrent(void) { return g.current_context; }

extern "C" void simcpu_contextSwitch(uint32_t to)
{
    SimScope scope;
    const SystemControl &scs = machine().scs();
    if (scs.active_exception() != kExcPendSV || scs.active_depth() != 1) {
        fail(Outcome::kModelError, "task contexts change only in a PendSV handler taken from thread mode");
    }
    if (to != SIMCPU_MAIN_CONTEXT) {
        (void)task_context(to, "switch");
    }
    const uint32_t from = g.current_context;
    if (to == from) {
        return;
    }
    g.current_context = to;
    fiber_switch(fiber_of(from), fiber_of(to));
}

extern "C" void simcpu_contextDelete(uint32_t context)
{
    Context &c = task_context(context, "delete");
    if (context == g.current_context) {
        fail(Outcome::kModelError, "task context %" PRIu32 " is running and cannot be deleted", context);
    }
    c.used = false;
}
