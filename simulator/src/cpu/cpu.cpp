// The native CPU provider of the simulated core (see sim/cpu.h).
#include "sim/cpu.h"

#include <cinttypes>
#include <cstdio>

#include "fiber.h"
#include "sim/machine.h"
#include "sim/report.h"
#include "simcpu.h"

namespace sim::cpu {

namespace {

constexpr uint8_t kPriorityBits = 0xE0u;
constexpr uint64_t kNeverCycle = ~uint64_t{0};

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

void slow_path()
{
    SimScope scope;
    sync();
    deliver();
}

void main_entry()
{
    fiber_started();
    g.entry(g.entry_arg);
    g.on_core = false;
    g.check_at = kNeverCycle;
    fiber_switch(g.main, g.host);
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
    machine().scs().set_change_listener(on_exception_state_change, nullptr);
}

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
    // WFI ends when an exception would preempt with PRIMASK clear; BASEPRI still applies.
    const int wake_boost = g.basepri != 0 ? static_cast<int>(g.basepri) : kNoBoost;
    while (!m.scs().wakes(wake_boost)) {
        Time next = s.next_due();
        if (next == kNever) {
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
    g.attention = true;
    deliver();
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
