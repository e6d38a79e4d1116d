// Exception handlers of every program, bare-metal or RTOS: the non-maskable
// interrupt's dispatch and the handlers of faults and unexpected exceptions.
// Each library's vector table (irqhandlersbare, irqhandlersrtos) points at them.
//
// Every fault and unexpected exception spins on a local flag that a debugger
// can clear to let the handler return; nothing is logged and nothing resets.
// One hard fault is no fault: on the device, a semihosting call (breakpoint
// 0xAB) with no debugger attached escalates to a hard fault; the handler
// skips the breakpoint and the call fails (result -1), so that the debugger
// console writes nowhere and exit stops the core.
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "hw_access.h"

namespace {

void spin(const char *what)
{
    volatile uint32_t loop = 1U;
    while (loop != 0U) {
        Cpu_haltPoint(CPU_HALT_FAULT, what);
    }
}

}  // namespace

extern "C" {

void HwiP_nmi_handler(void)
{
    if (gHwiCtrl.isr[2] != nullptr) {
        gHwiCtrl.isr[2](gHwiCtrl.isrArgs[2]);
    } else {
        spin("non-maskable interrupt with no routine");
    }
}

#if defined(KIT_SIM)
void HwiP_hardFault_handler(void) { spin("hard fault"); }
#else
// frame: the registers the exception stacked (r0-r3, r12, lr, pc, xpsr).
// The breakpoint's hard fault is a debug event (the core's report) or a
// forced one (as an emulator may report it); the stacked address is read
// only when the fault was not in fetching an instruction.
void HwiP_hardFaultFrame(uint32_t *frame)
{
    constexpr uint32_t kScbCfsr = 0xE000ED28u;
    constexpr uint32_t kScbHfsr = 0xE000ED2Cu;
    constexpr uint32_t kScbDfsr = 0xE000ED30u;
    constexpr uint32_t kHfsrDebugEvent = 1u << 31;
    constexpr uint32_t kHfsrForced = 1u << 30;
    constexpr uint32_t kHfsrVectorTable = 1u << 1;
    constexpr uint32_t kCfsrFetchFaults = (1u << 0) | (1u << 8) | (1u << 17) | (1u << 18);  // IACCVIOL IBUSERR INVSTATE INVPC
    constexpr uint32_t kDfsrBreakpoint = 1u << 1;
    constexpr uint16_t kSemihostingBreakpoint = 0xBEABu;
    const uint32_t hfsr = HW_RD_REG32_RAW(kScbHfsr);
    const uint32_t pc = frame[6];
    if ((hfsr & (kHfsrDebugEvent | kHfsrForced)) != 0u && (hfsr & kHfsrVectorTable) == 0u &&
        (HW_RD_REG32_RAW(kScbCfsr) & kCfsrFetchFaults) == 0u && (pc & 1u) == 0u &&
        *reinterpret_cast<const volatile uint16_t *>(pc) == kSemihostingBreakpoint) {
        HW_WR_REG32_RAW(kScbHfsr, hfsr & (kHfsrDebugEvent | kHfsrForced));  // write one to clear
        HW_WR_REG32_RAW(kScbDfsr, kDfsrBreakpoint);
        frame[0] = 0xFFFFFFFFu;
        frame[6] = pc + 2u;
        return;
    }
    spin("hard fault");
}

// The stacked frame is on the stack the exception interrupted; the return
// from HwiP_hardFaultFrame returns from the exception.
__attribute__((naked)) void HwiP_hardFault_handler(void)
{
    __asm volatile(
        "tst lr, #4\n"
        "ite eq\n"
        "mrseq r0, msp\n"
        "mrsne r0, psp\n"
        "b HwiP_hardFaultFrame\n");
}
#endif
void HwiP_memFault_handler(void) { spin("memory management fault"); }
void HwiP_busFault_handler(void) { spin("bus fault"); }
void HwiP_usageFault_handler(void) { spin("usage fault"); }
void HwiP_reserved_handler(void) { spin("reserved exception"); }
void HwiP_svc_handler(void) { spin("service call"); }
void HwiP_debugMon_handler(void) { spin("debug monitor"); }
void HwiP_pendSV_handler(void) { spin("pend switch"); }

}  // extern "C"
