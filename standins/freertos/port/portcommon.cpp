// The part of the kernel's port that both cores share: critical sections on
// BASEPRI, the pend-switch request, the interrupt-context test, the FPU
// enable and the kernel's own assertion.
#include "cpu_m4.h"
#include "hw_access.h"
#include "kernel_private.h"

namespace {

constexpr uint32_t kScbIcsr = 0xE000ED04u;
constexpr uint32_t kIcsrPendSvSet = 1u << 28;
constexpr uint32_t kIcsrVectActive = 0x1FFu;
constexpr uint32_t kScbCpacr = 0xE000ED88u;
constexpr uint32_t kNvicIpr = 0xE000E400u;  // one priority byte per interrupt line
constexpr uint32_t kFirstExternalException = 16u;
constexpr uint32_t kCpacrFullFpuAccess = 0x00F00000u;  // CP10 and CP11

// BASEPRI found by the outermost critical section, restored when it ends.
uint32_t gMaskAtCriticalEntry;

}  // namespace

extern "C" {

volatile UBaseType_t uxCriticalNesting = 0u;

void vPortEnterCritical(void)
{
    const uint32_t previous = Cpu_getBasepri();
    Cpu_setBasepri(configMAX_SYSCALL_INTERRUPT_PRIORITY);
    Cpu_dsb();
    Cpu_isb();
    if (uxCriticalNesting == 0u) {
        gMaskAtCriticalEntry = previous;
    }
    uxCriticalNesting = uxCriticalNesting + 1u;
}

void vPortExitCritical(void)
{
    configASSERT(uxCriticalNesting != 0u);
    uxCriticalNesting = uxCriticalNesting - 1u;
    if (uxCriticalNesting == 0u) {
        Cpu_setBasepri(gMaskAtCriticalEntry);
    }
}

uint32_t ulPortRaiseBASEPRI(void)
{
    const uint32_t previous = Cpu_getBasepri();
    Cpu_setBasepri(configMAX_SYSCALL_INTERRUPT_PRIORITY);
    Cpu_dsb();
    Cpu_isb();
    return previous;
}

void vPortSetBASEPRI(uint32_t ulNewMask) { Cpu_setBasepri(ulNewMask); }

BaseType_t xPortIsInsideInterrupt(void)
{
    return (HW_RD_REG32_RAW(kScbIcsr) & kIcsrVectActive) != 0u ? pdTRUE : pdFALSE;
}

void vPortValidateInterruptPriority(void)
{
    const uint32_t active = HW_RD_REG32_RAW(kScbIcsr) & kIcsrVectActive;
    if (active >= kFirstExternalException) {
        const uint32_t line = active - kFirstExternalException;
        const uint32_t word = HW_RD_REG32_RAW(kNvicIpr + (line & ~3u));
        const uint32_t priority = (word >> (8u * (line & 3u))) & 0xFFu;
        configASSERT(priority >= configMAX_SYSCALL_INTERRUPT_PRIORITY);
    }
}

void vPortPendSwitch(void)
{
    HW_WR_REG32_RAW(kScbIcsr, kIcsrPendSvSet);
    Cpu_dsb();
    Cpu_isb();
}

void vPortYield(void)
{
    if (uxCriticalNesting == 0u && xPortIsInsideInterrupt() == pdFALSE) {
        kernel::checkCurrentStack();
    }
    vPortPendSwitch();
}

void vPortEnableVFP(void)
{
    HW_WR_REG32_RAW(kScbCpacr, HW_RD_REG32_RAW(kScbCpacr) | kCpacrFullFpuAccess);
    Cpu_dsb();
    Cpu_isb();
}

}  // extern "C"

bool port::switchPossibleAfterCritical() { return gMaskAtCriticalEntry == 0u && Cpu_getPrimask() == 0u; }
