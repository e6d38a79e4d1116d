// The RTOS port's integration with the porting layer: the scheduler start
// (the porting layer keeps SysTick; the kernel gets its tick from the
// porting layer's tick routine), the tick hand-over, and the hooks the
// kernel calls: static memory of the idle and timer tasks, the stack
// overflow report, the idle hook, the tickless-idle hook and the run-time
// statistics counter.
#include <drivers/power/power.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>

#include <kernel/freertos/dpl/ClockP_freertos.h>

#include "FreeRTOS.h"
#include "cpu_m4.h"
#include "hw_access.h"
#include "task.h"

namespace {

constexpr uint32_t kScbIcsr = 0xE000ED04u;
constexpr uint32_t kIcsrPendSvSet = 0x10000000u;
constexpr uint32_t kScbShpr3 = 0xE000ED20u;
constexpr uint32_t kShpr3PendSvPriority7 = 0x00E00000u;
constexpr uint32_t kShpr3SysTickPriority7 = 0xE0000000u;
constexpr uint32_t kFpuFpccr = 0xE000EF34u;
constexpr uint32_t kFpccrAutoAndLazySave = 0xC0000000u;  // ASPEN, LSPEN

constexpr uint32_t kIdleStackWords = 1024u;
constexpr uint32_t kTimerStackWords = 256u;

StaticTask_t gIdleTaskObj;
StackType_t gIdleTaskStack[kIdleStackWords] __attribute__((aligned(8)));
StaticTask_t gTimerTaskObj;
StackType_t gTimerTaskStack[kTimerStackWords] __attribute__((aligned(8)));

}  // namespace

extern "C" {

/** The expected idle time of the last tickless-idle call, in ticks (for the debugger). */
uint32_t idleTicks;

/* Tickless idle: the power driver's idle function runs the program's policy
 * (when enabled) with the expected idle time in microseconds. */
void vPortSuppressTicksAndSleep(TickType_t xExpectedIdleTime)
{
    idleTicks = xExpectedIdleTime;
    Power_idleFunc(static_cast<uint64_t>(idleTicks) * 1000u);
}

/** 1 once the scheduler runs: ticks before that reach only the porting layer's count. */
volatile uint8_t ulPortSchedularRunning = 0u;

BaseType_t xPortStartScheduler(void)
{
    HW_WR_REG32_RAW(kScbShpr3, HW_RD_REG32_RAW(kScbShpr3) | kShpr3PendSvPriority7);
    HW_WR_REG32_RAW(kScbShpr3, HW_RD_REG32_RAW(kScbShpr3) | kShpr3SysTickPriority7);
    uxCriticalNesting = 0u;
    vPortEnableVFP();
    HW_WR_REG32_RAW(kFpuFpccr, HW_RD_REG32_RAW(kFpuFpccr) | kFpccrAutoAndLazySave);
    ulPortSchedularRunning = 1u;
    vPortStartFirstTask();

    // Not reached.
    vTaskSwitchContext();
    (void)ulPortRaiseBASEPRI();
    volatile uint32_t loop = 1u;
    while (loop != 0u) {
        Cpu_haltPoint(CPU_HALT_PARKED, "the first task did not start");
    }
    return 0;
}

void vPortTimerTickHandler(void)
{
    if (ulPortSchedularRunning != 1u) {
        return;
    }
    Cpu_setBasepri(configMAX_SYSCALL_INTERRUPT_PRIORITY);
    Cpu_isb();
    Cpu_dsb();
    if (xTaskIncrementTick() != pdFALSE) {
        HW_WR_REG32_RAW(kScbIcsr, kIcsrPendSvSet);
    }
    Cpu_setBasepri(0u);
}

void vApplicationGetIdleTaskMemory(StaticTask_t **ppxIdleTaskTCBBuffer, StackType_t **ppxIdleTaskStackBuffer,
                                   uint32_t *pulIdleTaskStackSize)
{
    *ppxIdleTaskTCBBuffer = &gIdleTaskObj;
    *ppxIdleTaskStackBuffer = gIdleTaskStack;
    *pulIdleTaskStackSize = kIdleStackWords;
}

void vApplicationGetTimerTaskMemory(StaticTask_t **ppxTimerTaskTCBBuffer, StackType_t **ppxTimerTaskStackBuffer,
                                    uint32_t *pulTimerTaskStackSize)
{
    *ppxTimerTaskTCBBuffer = &gTimerTaskObj;
    *ppxTimerTaskStackBuffer = gTimerTaskStack;
    *pulTimerTaskStackSize = kTimerStackWords;
}

void vApplicationStackOverflowHook(TaskHandle_t xTask, char *pcTaskName)
{
    (void)xTask;
    DebugP_logError("[FreeRTOS] Stack overflow detected for task [%s]", pcTaskName);
    DebugP_assertNoLog(0);
}

void vApplicationIdleHook(void);

void vApplicationIdleHook(void) { Cpu_wfi(); }

void vPortConfigTimerForRunTimeStats(void) {}

uint32_t uiPortGetRunTimeCounterValue(void) { return static_cast<uint32_t>(ClockP_getTimeUsec() / 10u); }

}  // extern "C"
