// The native CPU provider of the simulated core (see sim/cpu.h).
#include "sim/cpu.h"

#include <cinttypes>
#include <cstdarg>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <sys/types.h>

#include "fiber.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include "sim/machine.h"
#include "sim/models/power.h"
#include "sim/report.h"
#include "sim/settings.h"
#include "simcpu.h"

// What the block counter (below, in assembly) reads and writes at every basic
// block of firmware code: the cycle count, the cycle at which the simulator
// must look (an event due, the time limit, a pending exception, a wait probe),
// whether blocks are charged at all, and the firmware's callee-saved registers,
// stack pointer and block address at the last entry to the simulator.
extern "C" {
struct SimcpuBlock {
    uint64_t cycles;   // 0: core clock cycles since reset
    uint64_t next_at;  // 8: the block that reaches this cycle enters simcpu_blockSlow
    uint64_t gate;     // 16: nonzero while blocks are not charged (off the core, simulator code)
    uint64_t regs[6];  // 24: rbx rbp r12 r13 r14 r15
    uint64_t sp;       // 72: the firmware's stack pointer at the block's call
    uint64_t pc;       // 80: the block's address (the call's return address)
};
extern SimcpuBlock simcpu_block;
SimcpuBlock simcpu_block = {0, ~uint64_t{0}, 1, {}, 0, 0};
void simcpu_blockSlow(void);
}
static_assert(offsetof(SimcpuBlock, next_at) == 8 && offsetof(SimcpuBlock, gate) == 16 &&
                  offsetof(SimcpuBlock, regs) == 24 && offsetof(SimcpuBlock, sp) == 72 &&
                  offsetof(SimcpuBlock, pc) == 80,
              "the block counter's offsets");

namespace sim::cpu {

namespace {

SimcpuBlock &blk = simcpu_block;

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

// Recognising a wait (see "Skipping waits" below).
struct Probe {
    enum Phase : uint8_t { kIdle, kSeek, kVerify };
    Phase phase = kIdle;
    uint64_t at = kNeverCycle;  // cycle of the next step
    uint64_t backoff = 0;       // blocks from a disturbance or failure to the next pick
    uint64_t pc = 0;
    uint64_t sp = 0;
    uint32_t context = 0;
    uint64_t start = 0;   // cycle of the pick (seeking) or of the first pass (verifying)
    uint64_t period = 0;  // cycles from one pass of the block to the next
    uint64_t regs[6] = {};
    uint32_t basepri = 0;
    uint32_t primask = 0;
    uint64_t epoch = 0;
    Time stable_until = kNever;  // the earliest change of a register read in the period
    bool spoiled = false;        // something in the period rules the wait out
    size_t stack_bytes = 0;
};

struct State {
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
    bool skip_waits = false;      // recognise waits and charge them whole
    uint64_t epoch = 0;           // counts what can change a wait's course (see disturb())
    uint64_t events_seen = ~uint64_t{0};  // the scheduler's changes() when check_at was last computed
    uint64_t skipped_cycles = 0;  // cycles charged by skipped waits since reset
    Probe probe;
};

State g;

void update_gate() { blk.gate = (g.on_core && g.in_sim == 0) ? 0u : 1u; }

void update_next() { blk.next_at = g.check_at < g.probe.at ? g.check_at : g.probe.at; }

// Marks simulator code: basic blocks counted by the instrumentation while it
// runs (inline simulator functions compiled into firmware units) are neither
// charged as CPU time nor delivery points.
struct SimScope {
    SimScope()
    {
        ++g.in_sim;
        blk.gate = 1;
    }
    ~SimScope()
    {
        --g.in_sim;
        update_gate();
    }
    SimScope(const SimScope &) = delete;
    SimScope &operator=(const SimScope &) = delete;
};

Machine *g_machine = nullptr;

Machine &machine()
{
    if (__builtin_expect(g_machine == nullptr, 0)) {
        g_machine = &Machine::instance();
    }
    return *g_machine;
}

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
        update_next();
    }
}

void rearm()
{
    if (!g.on_core) {
        g.check_at = kNeverCycle;
    } else if (g.attention) {
        g.check_at = 0;
    } else {
        g.events_seen = machine().bus().scheduler().changes();
        uint64_t next = cycle_of(machine().bus().scheduler().next_due());
        uint64_t limit = cycle_of(g.limit);
        g.check_at = next < limit ? next : limit;
    }
    update_next();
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

// Skipping waits.
//
// A wait is a loop that cannot change its course until something outside it
// does: a scheduled event, an exception, or a register it reads changing its
// value. The core recognises one by running one pass of it under watch and
// finding the firmware's whole state the same at both ends: the block, the
// stack pointer and the callee-saved registers (the caller-saved ones are dead
// at a block's call), the stack in use (from the stack pointer up: below it
// lies only what is dead), every other byte the pass stored (the firmware is
// built with its stores reported: the __tsan_write* calls below, and the C
// library's memory routines wrapped), the masks and the task context; and
// nothing in the pass disturbed the device (no event ran, no exception was
// taken, no register written, no output or file written, the core's clock not
// read, and every register read keeps its value and has no effect for a
// while: Device::read_stable_until).
// The same state then runs the same pass again, so whole passes are charged
// at once: the cycle count moves by the largest multiple of the period that
// stays before the next check (an event due, the time limit) and before the
// first register read changes, and the last passes run block by block as they
// would have. Virtual time, the order of events and the block at which each
// exception is taken are exactly those of stepping every block.
//
// Probes are sampled: some blocks after a disturbance a block is picked; its
// next pass on the same stack gives the period; the pass after that is
// watched. A loop that is not a wait (a counting delay, a computation) fails
// and is probed less and less often.
constexpr uint64_t kProbeFirst = 64;         // blocks from a disturbance to the first pick
constexpr uint64_t kProbeBackoffMax = 1u << 16;
constexpr uint64_t kSeekMax = 2048;          // longest period looked for, in cycles
constexpr size_t kStoreLogEntries = 256;     // stores watched in one pass
constexpr size_t kStoreLogBytes = 16 * 1024; // bytes those stores covered before the pass
constexpr size_t kStackWatchMax = 64 * 1024; // deepest stack in use a wait is recognised on

#if KIT_SIM_STORE_TRACKING
constexpr bool kStoresTracked = true;
extern "C" void *__real_memcpy(void *dst, const void *src, size_t n);
// The C library's memcpy (memcpy itself is wrapped, see the end of this file).
void copy_bytes(void *dst, const void *src, size_t n) { (void)__real_memcpy(dst, src, n); }
#else
// The sanitizer build compiles firmware with AddressSanitizer, which cannot be
// combined with the store reports: waits are stepped block by block there.
constexpr bool kStoresTracked = false;
void copy_bytes(void *dst, const void *src, size_t n) { std::memcpy(dst, src, n); }
#endif

const Setting kSkipWaitsSetting("core.skip_waits", Setting::kFlag,
                                "recognise waits and charge them whole (on by default; off: step every block)");

struct StoreLog {
    bool on = false;  // a pass is watched
    bool overflow = false;
    size_t count = 0;
    size_t used = 0;
    uintptr_t lo = 0;  // the current stack: stores there are covered by the stack comparison
    uintptr_t hi = 0;
    uintptr_t addr[kStoreLogEntries];
    uint32_t size[kStoreLogEntries];
    uint8_t before[kStoreLogBytes];
};
StoreLog tracked;
uint8_t stack_copy[kStackWatchMax];

// Something that can change a wait's course happened: an event ran, an
// exception was taken, a register was written, output or a file was written,
// the core slept or switched stacks. A probe under way fails.
void disturb()
{
    ++g.epoch;
    g.probe.phase = Probe::kIdle;
    tracked.on = false;
    if (g.skip_waits) {
        if (g.probe.backoff < kProbeFirst) {
            g.probe.backoff = kProbeFirst;
        }
        g.probe.at = blk.cycles + g.probe.backoff;
    } else {
        g.probe.at = kNeverCycle;
    }
    update_next();
}

void probe_failed()
{
    tracked.on = false;
    g.probe.phase = Probe::kIdle;
    g.probe.backoff = g.probe.backoff * 2 < kProbeBackoffMax ? g.probe.backoff * 2 : kProbeBackoffMax;
    g.probe.at = blk.cycles + g.probe.backoff;
    update_next();
}

// Notes a store of n bytes at p about to be made by firmware code while a
// pass is watched (the bytes it overwrites are kept to compare afterwards).
__attribute__((noinline)) void note_store(const void *p, size_t n)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    if (g.in_sim != 0 || (a >= tracked.lo && a + n <= tracked.hi) || n == 0) {
        return;
    }
    if (tracked.count == kStoreLogEntries || n > kStoreLogBytes - tracked.used) {
        tracked.overflow = true;
        return;
    }
    tracked.addr[tracked.count] = a;
    tracked.size[tracked.count] = static_cast<uint32_t>(n);
    copy_bytes(tracked.before + tracked.used, p, n);
    tracked.used += n;
    ++tracked.count;
}

inline void maybe_note_store(const void *p, size_t n)
{
    if (__builtin_expect(tracked.on, 0)) {
        note_store(p, n);
    }
}

// Something firmware did in the watched pass is not seen by the store log
// (output, a file, a C library routine writing through pointers).
inline void untracked_effect()
{
    if (__builtin_expect(g.on_core && g.in_sim == 0, 0)) {
        disturb();
    }
}

bool stores_undone()
{
    if (tracked.overflow) {
        return false;
    }
    size_t at = 0;
    for (size_t i = 0; i < tracked.count; ++i) {
        if (std::memcmp(reinterpret_cast<const void *>(tracked.addr[i]), tracked.before + at, tracked.size[i]) != 0) {
            return false;
        }
        at += tracked.size[i];
    }
    return true;
}

// The host stack of the running context: [lowest byte, top).
void current_stack(uintptr_t *lo, uintptr_t *hi)
{
    if (g.current_context == SIMCPU_MAIN_CONTEXT) {
        *lo = reinterpret_cast<uintptr_t>(g.main_stack);
        *hi = *lo + host_stack_size();
    } else {
        const Context &c = g.contexts[g.current_context];
        *lo = reinterpret_cast<uintptr_t>(c.stack);
        *hi = *lo + c.size;
    }
}

// At the first pass of the picked block: keep the state and watch the pass.
bool start_watch()
{
    Probe &p = g.probe;
    uintptr_t lo = 0;
    uintptr_t hi = 0;
    current_stack(&lo, &hi);
    if (p.sp < lo || p.sp >= hi || hi - p.sp > kStackWatchMax) {
        return false;
    }
    p.stack_bytes = hi - p.sp;
    std::memcpy(stack_copy, reinterpret_cast<const void *>(p.sp), p.stack_bytes);
    std::memcpy(p.regs, blk.regs, sizeof p.regs);
    p.basepri = g.basepri;
    p.primask = g.primask;
    p.epoch = g.epoch;
    p.stable_until = kNever;
    p.spoiled = false;
    tracked.lo = lo;
    tracked.hi = hi;
    tracked.count = 0;
    tracked.used = 0;
    tracked.overflow = false;
    tracked.on = true;
    return true;
}

// At the end of the watched pass: the same state, nothing disturbed.
bool same_state()
{
    const Probe &p = g.probe;
    return !p.spoiled && p.epoch == g.epoch && !g.attention && blk.pc == p.pc && blk.sp == p.sp &&
           g.current_context == p.context && g.basepri == p.basepri && g.primask == p.primask &&
           std::memcmp(blk.regs, p.regs, sizeof p.regs) == 0 &&
           std::memcmp(stack_copy, reinterpret_cast<const void *>(p.sp), p.stack_bytes) == 0 && stores_undone();
}

// One step of the probe, at the block reaching g.probe.at.
void probe_step()
{
    Probe &p = g.probe;
    switch (p.phase) {
    case Probe::kIdle:
        p.pc = blk.pc;
        p.sp = blk.sp;
        p.context = g.current_context;
        p.start = blk.cycles;
        p.phase = Probe::kSeek;
        p.at = blk.cycles + 1;
        break;
    case Probe::kSeek:
        if (blk.pc != p.pc || blk.sp != p.sp || g.current_context != p.context) {
            if (blk.cycles - p.start > kSeekMax) {
                probe_failed();
                return;
            }
            p.at = blk.cycles + 1;
            break;
        }
        p.period = blk.cycles - p.start;
        p.start = blk.cycles;
        if (!start_watch()) {
            probe_failed();
            return;
        }
        p.phase = Probe::kVerify;
        p.at = blk.cycles + p.period;
        break;
    case Probe::kVerify: {
        tracked.on = false;
        if (blk.cycles != p.start + p.period || !same_state()) {
            probe_failed();
            return;
        }
        // A wait: charge the whole passes that end before anything can change.
        uint64_t bound = g.check_at;
        const uint64_t stable = cycle_of(p.stable_until);
        if (stable < bound) {
            bound = stable;
        }
        if (bound <= blk.cycles + p.period) {
            // Something changes within the next pass (a counter read on
            // every pass): nothing to charge, probe less often.
            probe_failed();
            return;
        }
        const uint64_t passes = (bound - 1 - blk.cycles) / p.period;
        blk.cycles += passes * p.period;
        g.skipped_cycles += passes * p.period;
        p.backoff = kProbeFirst;
        p.phase = Probe::kIdle;
        p.at = blk.cycles + p.backoff;
        break;
    }
    }
    update_next();
}

// Brings the bus's time up to the core's and runs the events that are due.
void sync()
{
    Scheduler &s = machine().bus().scheduler();
    s.advance_to(blk.cycles * kCycle);
    if (s.run_due()) {
        disturb();
    }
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
    disturb();
    blk.cycles += kExceptionEntryCycles;
    sync();
    // The handler is firmware: it runs outside the simulator's scope.
    const uint32_t depth = g.in_sim;
    g.in_sim = 0;
    update_gate();
    reinterpret_cast<void (*)()>(static_cast<uintptr_t>(handler))();
    g.in_sim = depth;
    update_gate();
    blk.cycles += kExceptionReturnCycles;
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

// After a bus access: an exception can preempt only if the exception state
// changed (the masks did not); the next check moves only if the armed events
// changed.
void after_access()
{
    if (g.attention) {
        deliver();
    } else if (machine().bus().scheduler().changes() != g.events_seen) {
        rearm();
    }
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
    update_gate();
    blk.cycles += kExceptionReturnCycles;
    machine().scs().deactivate(kExcPendSV);
    sync();
    deliver();
    g.in_sim = 0;
    update_gate();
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
    update_gate();
    g.check_at = kNeverCycle;
    update_next();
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
        if (wake <= blk.cycles * kCycle) {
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
        if (cycle_of(next) > blk.cycles) {
            blk.cycles = cycle_of(next);
        }
        sync();
    }
    const uint32_t resume = power::wake();
    if (!m.is_code(resume & ~1u)) {
        fail(Outcome::kFault, "the resume address 0x%08" PRIX32 " after deep sleep is not code", resume);
    }
    g.attention = true;
    disturb();
    g.in_sim = 0;  // the resume routine is firmware
    update_gate();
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
    blk.cycles = 0;
    g.in_sim = 0;
    update_gate();
    g.attention = false;
    g.basepri = 0;
    g.primask = 0;
    g.check_at = kNeverCycle;
    g.events_seen = ~uint64_t{0};
    g.lpds_saved = false;
    g.skip_waits = kStoresTracked && kSkipWaitsSetting.flag(true);
    g.skipped_cycles = 0;
    g.probe = Probe{};
    update_next();
    release_contexts();
    machine().scs().set_change_listener(on_exception_state_change, nullptr);
}

void start_at(Time t)
{
    blk.cycles = cycle_of(t);
    machine().bus().scheduler().advance_to(blk.cycles * kCycle);
}

Time now()
{
    // Firmware (a test body) reading the clock sees it change at every block:
    // a pass that reads it is not a wait.
    if (tracked.on && g.in_sim == 0) {
        g.probe.spoiled = true;
    }
    return blk.cycles * kCycle;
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
    release_contexts();
    fiber_prepare(g.main, g.main_stack, host_stack_size(), main_entry);
    g.on_core = true;
    update_gate();
    g.attention = true;
    disturb();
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
    if (t / kCycle > blk.cycles) {
        blk.cycles = t / kCycle;
    }
}

uint64_t skipped_cycles() { return g.skipped_cycles; }
bool skips_waits() { return g.skip_waits; }
uint32_t basepri() { return g.basepri; }
uint32_t primask() { return g.primask; }
bool on_core() { return g.on_core; }

}  // namespace sim::cpu

using namespace sim;
using namespace sim::cpu;

// The block counter, called by the compiler's instrumentation at every basic
// block of firmware code: charges the block and, when the cycle count reaches
// next_at, keeps the firmware's callee-saved registers, stack pointer and
// block address and enters simcpu_blockSlow, which returns to the block.
__asm__(R"(
    .text
    .globl __sanitizer_cov_trace_pc
    .type __sanitizer_cov_trace_pc, @function
__sanitizer_cov_trace_pc:
    cmpq $0, simcpu_block+16(%rip)
    jne 1f
    movq simcpu_block(%rip), %rax
    addq $1, %rax
    movq %rax, simcpu_block(%rip)
    cmpq simcpu_block+8(%rip), %rax
    jae 2f
1:  ret
2:  movq %rbx, simcpu_block+24(%rip)
    movq %rbp, simcpu_block+32(%rip)
    movq %r12, simcpu_block+40(%rip)
    movq %r13, simcpu_block+48(%rip)
    movq %r14, simcpu_block+56(%rip)
    movq %r15, simcpu_block+64(%rip)
    leaq 8(%rsp), %rax
    movq %rax, simcpu_block+72(%rip)
    movq (%rsp), %rax
    movq %rax, simcpu_block+80(%rip)
    jmp simcpu_blockSlow
    .size __sanitizer_cov_trace_pc, .-__sanitizer_cov_trace_pc
)");

extern "C" void simcpu_blockSlow(void)
{
    if (blk.cycles >= g.check_at) {
        slow_path();
        return;
    }
    SimScope scope;
    probe_step();
}

extern "C" uint32_t simcpu_read(uint32_t addr, uint32_t size)
{
    SimScope scope;
    blk.cycles += kAccessCycles;
    sync();
    if (tracked.on) {
        // A watched pass: how long this register keeps its value.
        const Time stable = machine().bus().read_stable_until(addr, size);
        if (stable <= now()) {
            g.probe.spoiled = true;
        } else if (stable < g.probe.stable_until) {
            g.probe.stable_until = stable;
        }
    }
    uint32_t value = machine().bus().read(addr, size, Initiator::kCpu);
    after_access();
    return value;
}

// The MPU as far as the native core can apply it. The firmware's own loads,
// stores and fetches are host instructions that no MPU sees, so the core
// checks, after every write to the MPU's control or region registers, the
// accesses it knows the firmware makes next: to the stack in use (privileged
// read and write) and to the code that wrote (privileged read). Where the
// settings refuse one, the next instruction would take a MemManage fault:
// the run ends with that fault. Simplifications: execute-never is not
// checked (code of the simulation build lies at 0x10000000, where the
// device's tables, made for its local RAM, give no execution), and reserved
// access-permission codes count as no access.
namespace {

constexpr uint32_t kMpuCtrlAddr = 0xE000ED94u;
constexpr uint32_t kMpuRnrAddr = 0xE000ED98u;
constexpr uint32_t kMpuAliasEndAddr = 0xE000EDB8u;
constexpr uint32_t kMpuCtrlEnable = 1u << 0;
constexpr uint32_t kMpuCtrlHfNmiEna = 1u << 1;
constexpr uint32_t kMpuCtrlPrivDefEna = 1u << 2;
constexpr uint32_t kRasrEnable = 1u << 0;
constexpr uint32_t kRasrSizeShift = 1;
constexpr uint32_t kRasrSizeMask = 0x1Fu;
constexpr uint32_t kRasrSrdShift = 8;
constexpr uint32_t kRasrApShift = 24;
constexpr uint32_t kRasrApMask = 0x7u;

// Whether privileged code may read (and, with `write`, write) `addr`.
bool mpu_allows(const SystemControl &scs, uint32_t addr, bool write)
{
    const uint32_t ctrl = scs.mpu_ctrl();
    // Highest-numbered enabled region containing the address (subregion not disabled).
    for (uint32_t n = kMpuRegions; n-- > 0;) {
        const SystemControl::MpuRegion &r = scs.mpu_region(n);
        if ((r.rasr & kRasrEnable) == 0) {
            continue;
        }
        const uint32_t size_code = (r.rasr >> kRasrSizeShift) & kRasrSizeMask;
        if (size_code < 4) {
            continue;  // sizes below 32 bytes are unpredictable: such a region matches nothing here
        }
        const uint64_t size = uint64_t{1} << (size_code + 1);
        const uint64_t base = r.rbar & ~(size - 1);
        if (addr < base || addr >= base + size) {
            continue;
        }
        if (size >= 256) {
            const uint32_t sub = static_cast<uint32_t>((addr - base) / (size / 8));
            if ((r.rasr >> (kRasrSrdShift + sub)) & 1u) {
                continue;
            }
        }
        switch ((r.rasr >> kRasrApShift) & kRasrApMask) {
        case 1:
        case 2:
        case 3:
            return true;  // privileged read and write
        case 5:
        case 6:
        case 7:
            return !write;  // privileged read only
        default:
            return false;  // no access (0) or reserved (4)
        }
    }
    return (ctrl & kMpuCtrlPrivDefEna) != 0;  // the default map, for privileged code only
}

void check_mpu_change(uint32_t addr, const void *code, const void *stack)
{
    if (addr < kMpuCtrlAddr || addr >= kMpuAliasEndAddr || addr == kMpuRnrAddr) {
        return;
    }
    const SystemControl &scs = machine().scs();
    const uint32_t ctrl = scs.mpu_ctrl();
    if ((ctrl & kMpuCtrlEnable) == 0) {
        return;
    }
    // HardFault and NMI handlers run without the MPU unless HFNMIENA is set.
    const uint32_t active = scs.active_exception();
    if ((active == kExcHardFault || active == kExcNmi) && (ctrl & kMpuCtrlHfNmiEna) == 0) {
        return;
    }
    const uintptr_t pc = reinterpret_cast<uintptr_t>(code);
    const uintptr_t sp = reinterpret_cast<uintptr_t>(stack);
    if (sp <= 0xFFFFFFFFu && !mpu_allows(scs, static_cast<uint32_t>(sp), true)) {
        fail(Outcome::kFault, "MemManage fault: the MPU settings written at 0x%08" PRIx32
             " refuse the stack in use (0x%08" PRIx32 ")", addr, static_cast<uint32_t>(sp));
    }
    if (pc <= 0xFFFFFFFFu && !mpu_allows(scs, static_cast<uint32_t>(pc), false)) {
        fail(Outcome::kFault, "MemManage fault: the MPU settings written at 0x%08" PRIx32
             " refuse the code running (0x%08" PRIx32 ")", addr, static_cast<uint32_t>(pc));
    }
}

}  // namespace

extern "C" void simcpu_write(uint32_t addr, uint32_t size, uint32_t value)
{
    SimScope scope;
    blk.cycles += kAccessCycles;
    sync();
    disturb();
    machine().bus().write(addr, size, value, Initiator::kCpu);
    check_mpu_change(addr, __builtin_return_address(0), __builtin_frame_address(0));
    after_access();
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
    disturb();
    // WFI ends when an exception would preempt with PRIMASK clear; BASEPRI still applies.
    const int wake_boost = g.basepri != 0 ? static_cast<int>(g.basepri) : kNoBoost;
    // With SLEEPDEEP set the wait is the device's idle, or its deep sleep
    // when the power manager requests one; in idle the wake-up interrupt
    // controller sees every enabled line that becomes pending. A wait that
    // would end at once (a wake-up condition holds) does not suspend: the
    // device does not power down and the instruction completes.
    const bool sleep_deep = m.scs().sleep_deep();
    if (sleep_deep && power::deep_sleep_requested() && !m.scs().wakes(wake_boost)) {
        deep_sleep();
    }
    static Signal &deep_sleep_pending = m.bus().signal("core.deep_sleep_pending");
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
        if (cycle_of(next) > blk.cycles) {
            blk.cycles = cycle_of(next);
        }
        sync();
    }
    deep_sleep_pending.set(0);
    g.attention = true;
    deliver();
}

extern "C" int32_t simcpu_lpdsEnter(void (*enterFxn)(void))
{
    if (setjmp(g.lpds_point) != 0) {
        g.lpds_saved = false;
        return 0;
    }
    g.lpds_saved = true;
    enterFxn();
    // The entry came back: its wait ended without a power-down.
    g.lpds_saved = false;
    return 1;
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
    disturb();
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

// ---- Stores of firmware code, as the build reports them ----
//
// The simulation build compiles firmware with the compiler's thread-sanitizer
// instrumentation but links no sanitizer runtime: these are the calls it makes
// before each load and store. Loads are of no interest; a store is noted while
// a pass of a possible wait is watched (see "Skipping waits"). The C library's
// memory routines are wrapped at link time (memcpy, memmove, memset: noted as
// stores); its routines that write through pointers or to files count as
// disturbances.
#if KIT_SIM_STORE_TRACKING
extern "C" {
void *__real_memmove(void *dst, const void *src, size_t n);
void *__real_memset(void *dst, int c, size_t n);

void __tsan_init(void) {}
void __tsan_func_entry(void *) {}
void __tsan_func_exit(void) {}
void __tsan_read1(void *) {}
void __tsan_read2(void *) {}
void __tsan_read4(void *) {}
void __tsan_read8(void *) {}
void __tsan_read16(void *) {}
void __tsan_unaligned_read2(void *) {}
void __tsan_unaligned_read4(void *) {}
void __tsan_unaligned_read8(void *) {}
void __tsan_unaligned_read16(void *) {}
void __tsan_read_range(void *, unsigned long) {}
void __tsan_vptr_read(void **) {}
void __tsan_write1(void *p) { maybe_note_store(p, 1); }
void __tsan_write2(void *p) { maybe_note_store(p, 2); }
void __tsan_write4(void *p) { maybe_note_store(p, 4); }
void __tsan_write8(void *p) { maybe_note_store(p, 8); }
void __tsan_write16(void *p) { maybe_note_store(p, 16); }
void __tsan_unaligned_write2(void *p) { maybe_note_store(p, 2); }
void __tsan_unaligned_write4(void *p) { maybe_note_store(p, 4); }
void __tsan_unaligned_write8(void *p) { maybe_note_store(p, 8); }
void __tsan_unaligned_write16(void *p) { maybe_note_store(p, 16); }
void __tsan_write_range(void *p, unsigned long n) { maybe_note_store(p, n); }
void __tsan_vptr_update(void **p, void *) { maybe_note_store(p, sizeof *p); }

// Atomic operations of firmware code (the kit's code runs on one core).
#define SIMCPU_ATOMICS(bits, type)                                                              \
    type __tsan_atomic##bits##_load(const volatile type *a, int)                               \
    {                                                                                           \
        return __atomic_load_n(a, __ATOMIC_SEQ_CST);                                            \
    }                                                                                           \
    void __tsan_atomic##bits##_store(volatile type *a, type v, int)                             \
    {                                                                                           \
        maybe_note_store(const_cast<type *>(a), sizeof(type));                                  \
        __atomic_store_n(a, v, __ATOMIC_SEQ_CST);                                               \
    }                                                                                           \
    type __tsan_atomic##bits##_exchange(volatile type *a, type v, int)                          \
    {                                                                                           \
        maybe_note_store(const_cast<type *>(a), sizeof(type));                                  \
        return __atomic_exchange_n(a, v, __ATOMIC_SEQ_CST);                                     \
    }                                                                                           \
    type __tsan_atomic##bits##_fetch_add(volatile type *a, type v, int)                         \
    {                                                                                           \
        maybe_note_store(const_cast<type *>(a), sizeof(type));                                  \
        return __atomic_fetch_add(a, v, __ATOMIC_SEQ_CST);                                      \
    }                                                                                           \
    type __tsan_atomic##bits##_fetch_sub(volatile type *a, type v, int)                         \
    {                                                                                           \
        maybe_note_store(const_cast<type *>(a), sizeof(type));                                  \
        return __atomic_fetch_sub(a, v, __ATOMIC_SEQ_CST);                                      \
    }                                                                                           \
    type __tsan_atomic##bits##_fetch_and(volatile type *a, type v, int)                         \
    {                                                                                           \
        maybe_note_store(const_cast<type *>(a), sizeof(type));                                  \
        return __atomic_fetch_and(a, v, __ATOMIC_SEQ_CST);                                      \
    }                                                                                           \
    type __tsan_atomic##bits##_fetch_or(volatile type *a, type v, int)                          \
    {                                                                                           \
        maybe_note_store(const_cast<type *>(a), sizeof(type));                                  \
        return __atomic_fetch_or(a, v, __ATOMIC_SEQ_CST);                                       \
    }                                                                                           \
    int __tsan_atomic##bits##_compare_exchange_strong(volatile type *a, type *c, type v, int, int) \
    {                                                                                           \
        maybe_note_store(const_cast<type *>(a), sizeof(type));                                  \
        maybe_note_store(c, sizeof(type));                                                      \
        return __atomic_compare_exchange_n(a, c, v, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST); \
    }                                                                                           \
    int __tsan_atomic##bits##_compare_exchange_weak(volatile type *a, type *c, type v, int, int) \
    {                                                                                           \
        return __tsan_atomic##bits##_compare_exchange_strong(a, c, v, 0, 0);                    \
    }
SIMCPU_ATOMICS(8, char)
SIMCPU_ATOMICS(16, short)
SIMCPU_ATOMICS(32, int)
SIMCPU_ATOMICS(64, long)
#undef SIMCPU_ATOMICS
void __tsan_atomic_thread_fence(int) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
void __tsan_atomic_signal_fence(int) { __atomic_signal_fence(__ATOMIC_SEQ_CST); }

void *__wrap_memcpy(void *dst, const void *src, size_t n)
{
    maybe_note_store(dst, n);
    return __real_memcpy(dst, src, n);
}
void *__wrap_memmove(void *dst, const void *src, size_t n)
{
    maybe_note_store(dst, n);
    return __real_memmove(dst, src, n);
}
void *__wrap_memset(void *dst, int c, size_t n)
{
    maybe_note_store(dst, n);
    return __real_memset(dst, c, n);
}

// C library routines with effects the store log does not see.
#define SIMCPU_WRAP(ret, name, params, args) \
    ret __real_##name params;                \
    ret __wrap_##name params                 \
    {                                        \
        untracked_effect();                  \
        return __real_##name args;           \
    }
SIMCPU_WRAP(int, putchar, (int c), (c))
SIMCPU_WRAP(int, putc, (int c, FILE *f), (c, f))
SIMCPU_WRAP(int, fputc, (int c, FILE *f), (c, f))
SIMCPU_WRAP(int, fputs, (const char *t, FILE *f), (t, f))
SIMCPU_WRAP(int, puts, (const char *t), (t))
SIMCPU_WRAP(size_t, fwrite, (const void *b, size_t n, size_t m, FILE *f), (b, n, m, f))
SIMCPU_WRAP(size_t, fread, (void *b, size_t n, size_t m, FILE *f), (b, n, m, f))
SIMCPU_WRAP(char *, fgets, (char *b, int n, FILE *f), (b, n, f))
SIMCPU_WRAP(int, fgetc, (FILE *f), (f))
SIMCPU_WRAP(int, getc, (FILE *f), (f))
SIMCPU_WRAP(int, fflush, (FILE *f), (f))
SIMCPU_WRAP(FILE *, fopen, (const char *n, const char *m), (n, m))
SIMCPU_WRAP(int, fclose, (FILE *f), (f))
SIMCPU_WRAP(int, fseek, (FILE *f, long o, int w), (f, o, w))
SIMCPU_WRAP(int, fseeko, (FILE *f, off_t o, int w), (f, o, w))
SIMCPU_WRAP(long, ftell, (FILE *f), (f))
SIMCPU_WRAP(off_t, ftello, (FILE *f), (f))
SIMCPU_WRAP(int, vprintf, (const char *fmt, va_list ap), (fmt, ap))
SIMCPU_WRAP(int, vfprintf, (FILE *f, const char *fmt, va_list ap), (f, fmt, ap))
SIMCPU_WRAP(int, vsnprintf, (char *b, size_t n, const char *fmt, va_list ap), (b, n, fmt, ap))
SIMCPU_WRAP(int, vsprintf, (char *b, const char *fmt, va_list ap), (b, fmt, ap))
SIMCPU_WRAP(int, __isoc99_vsscanf, (const char *t, const char *fmt, va_list ap), (t, fmt, ap))
SIMCPU_WRAP(char *, strcpy, (char *d, const char *t), (d, t))
SIMCPU_WRAP(char *, strncpy, (char *d, const char *t, size_t n), (d, t, n))
SIMCPU_WRAP(char *, strcat, (char *d, const char *t), (d, t))
SIMCPU_WRAP(void, sincos, (double x, double *s, double *c), (x, s, c))
SIMCPU_WRAP(void, sincosf, (float x, float *s, float *c), (x, s, c))
SIMCPU_WRAP(ssize_t, write, (int fd, const void *b, size_t n), (fd, b, n))
SIMCPU_WRAP(ssize_t, read, (int fd, void *b, size_t n), (fd, b, n))
#undef SIMCPU_WRAP

int __wrap_printf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int r = __wrap_vprintf(fmt, ap);
    va_end(ap);
    return r;
}
int __wrap_fprintf(FILE *f, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int r = __wrap_vfprintf(f, fmt, ap);
    va_end(ap);
    return r;
}
int __wrap_snprintf(char *b, size_t n, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int r = __wrap_vsnprintf(b, n, fmt, ap);
    va_end(ap);
    return r;
}
int __wrap_sprintf(char *b, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int r = __wrap_vsprintf(b, fmt, ap);
    va_end(ap);
    return r;
}
int __wrap___isoc99_sscanf(const char *t, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const int r = __wrap___isoc99_vsscanf(t, fmt, ap);
    va_end(ap);
    return r;
}
}  // extern "C"
#endif
