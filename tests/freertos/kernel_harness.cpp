/*
 * Builds a bare program around the kernel on the simulated core. install fills a RAM vector table
 * in which every exception halts except SVC, PendSV and SysTick, points VTOR at it, and resets the
 * pool, trace and tick count. onLine then routes device lines through one shared dispatcher to
 * per-line routines. spawn hands out task records and stacks from a fixed pool. run starts the
 * scheduler through this file's own xPortStartScheduler. install must come first, since it
 * overwrites any routing and pool state set before it.
 */
#include "kernel_harness.h"

#include <cstdio>

#include "cpu_m4.h"
#include "hw_access.h"
#include "sim/machine.h"

namespace harness {

namespace {

constexpr uint32_t kIser0 = 0xE000E100u;
constexpr uint32_t kIpr0 = 0xE000E400u;
constexpr uint32_t kStir = 0xE000EF00u;
constexpr uint32_t kIcsr = 0xE000ED04u;
constexpr uint32_t kVtor = 0xE000ED08u;
constexpr uint32_t kShpr3 = 0xE000ED20u;
constexpr uint32_t kSysTickCsr = 0xE000E010u;
constexpr uint32_t kSysTickRvr = 0xE000E014u;
constexpr uint32_t kSysTickCvr = 0xE000E018u;
constexpr uint32_t kPendSvSet = 1u << 28;
constexpr uint32_t kPoolSize = 10;

// 80 words are 320 bytes, and VTOR needs the table aligned to the next power of two, 512.
alignas(512) uint32_t gVectors[80];
void (*gLineIsr[64])();
std::vector<int> gEvents;
uint32_t gTicks;

StaticTask_t gIdleTcb;
StackType_t gIdleStack[1024];
StaticTask_t gTimerTcb;
StackType_t gTimerStack[256];
StaticTask_t gPoolTcb[kPoolSize];
StackType_t gPoolStack[kPoolSize][kStackWords];
uint32_t gPoolUsed;

uint32_t address(void (*fn)()) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn)); }

void unexpected() { Cpu_haltPoint(CPU_HALT_FAULT, "unexpected exception in the kernel test program"); }

void tick()
{
    ++gTicks;
    // Raising BASEPRI keeps interrupts that call kernel routines out while the tick updates the
    // kernel's lists.
    const uint32_t mask = ulPortRaiseBASEPRI();
    if (xTaskIncrementTick() != pdFALSE) {
        // Pending PendSV defers the context switch until this handler and any nested ones have
        // returned.
        HW_WR_REG32_RAW(kIcsr, kPendSvSet);
    }
    vPortSetBASEPRI(mask);
}

void device()
{
    const uint32_t line = (HW_RD_REG32_RAW(kIcsr) & 0x1FFu) - 16u;
    gLineIsr[line]();
}

}  // namespace

void install()
{
    for (uint32_t &w : gVectors) {
        w = address(unexpected);
    }
    gVectors[11] = address(vPortSVCHandler);
    gVectors[14] = address(xPortPendSVHandler);
    gVectors[15] = address(tick);
    HW_WR_REG32_RAW(kVtor, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gVectors)));
    gEvents.clear();
    gEvents.reserve(4096);
    gTicks = 0;
    gPoolUsed = 0;
}

void onLine(uint32_t line, void (*isr)(), uint32_t priority)
{
    gLineIsr[line] = isr;
    gVectors[16 + line] = address(device);
    const uint32_t word = kIpr0 + 4u * (line / 4u);
    const uint32_t lane = 8u * (line % 4u);
    HW_WR_REG32_RAW(word, (HW_RD_REG32_RAW(word) & ~(0xFFu << lane)) | ((priority << 5) << lane));
    // ISER ignores zero bits, so a plain write enables this line without touching the others.
    HW_WR_REG32_RAW(kIser0 + 4u * (line / 32u), 1u << (line % 32u));
}

void post(uint32_t line) { HW_WR_REG32_RAW(kStir, line); }

TaskHandle_t spawn(const char *name, UBaseType_t priority, TaskFunction_t fn, void *arg, uint32_t stackWords)
{
    // Slots are never given back before the next install. The eleventh spawn, or a stack larger
    // than a slot, returns nullptr.
    if (gPoolUsed == kPoolSize || stackWords > kStackWords) {
        return nullptr;
    }
    const uint32_t i = gPoolUsed++;
    return xTaskCreateStatic(fn, name, stackWords, arg, priority, gPoolStack[i], &gPoolTcb[i]);
}

void run()
{
    vTaskStartScheduler();
    HW_WR_REG32_RAW(kSysTickCsr, 0u);  // the tick stops with the scheduler
}

void trace(int event) { gEvents.push_back(event); }
const std::vector<int> &events() { return gEvents; }

uint64_t nowUs() { return sim::Machine::instance().bus().now() / 1000000u; }
uint32_t ticks() { return gTicks; }

}  // namespace harness

using namespace harness;

extern "C" {

void vApplicationGetIdleTaskMemory(StaticTask_t **tcb, StackType_t **stack, uint32_t *depth)
{
    *tcb = &gIdleTcb;
    *stack = gIdleStack;
    *depth = sizeof gIdleStack / sizeof gIdleStack[0];
}

void vApplicationGetTimerTaskMemory(StaticTask_t **tcb, StackType_t **stack, uint32_t *depth)
{
    *tcb = &gTimerTcb;
    *stack = gTimerStack;
    *depth = sizeof gTimerStack / sizeof gTimerStack[0];
}

void vApplicationStackOverflowHook(TaskHandle_t, char *name)
{
    std::fprintf(stderr, "stack overflow of task [%s]\n", name);
    (void)ulPortRaiseBASEPRI();
    // Loops in case the halt point returns.
    for (;;) {
        Cpu_haltPoint(CPU_HALT_ASSERT, "stack overflow");
    }
}

void vPortConfigTimerForRunTimeStats(void) {}

// Tickless idle: these tests run the kernel without a power policy.
void vPortSuppressTicksAndSleep(TickType_t) {}

// Reports microseconds, truncated to 32 bits.
uint32_t uiPortGetRunTimeCounterValue(void) { return static_cast<uint32_t>(nowUs()); }

// The scheduler start of this program: pend switch and tick at the lowest
// priority, a 1 ms SysTick (160 MHz core clock), then the first task.
BaseType_t xPortStartScheduler(void)
{
    // Byte 2 of SHPR3 is PendSV's priority and byte 3 is SysTick's; setting 0xE0 gives each the
    // lowest of the three-bit levels.
    HW_WR_REG32_RAW(kShpr3, HW_RD_REG32_RAW(kShpr3) | 0x00E00000u);
    HW_WR_REG32_RAW(kShpr3, HW_RD_REG32_RAW(kShpr3) | 0xE0000000u);
    uxCriticalNesting = 0;
    vPortEnableVFP();
    // The reload value counts N+1 cycles: 160000 cycles at 160 MHz is 1 ms.
    HW_WR_REG32_RAW(kSysTickRvr, 159999u);
    HW_WR_REG32_RAW(kSysTickCvr, 0u);
    // Value 7 enables the counter and its interrupt and clocks it from the core.
    HW_WR_REG32_RAW(kSysTickCsr, 7u);
    vPortStartFirstTask();
    return 0;
}

}  // extern "C"
