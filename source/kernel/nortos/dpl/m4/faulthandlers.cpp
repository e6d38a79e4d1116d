// Exception handlers of every program, bare-metal or RTOS: the non-maskable
// interrupt's dispatch and the handlers of faults and unexpected exceptions.
// Each library's vector table (irqhandlersbare, irqhandlersrtos) points at them.
//
// Every fault and unexpected exception spins on a local flag that a debugger
// can clear to let the handler return; nothing is logged and nothing resets.
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"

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

void HwiP_hardFault_handler(void) { spin("hard fault"); }
void HwiP_memFault_handler(void) { spin("memory management fault"); }
void HwiP_busFault_handler(void) { spin("bus fault"); }
void HwiP_usageFault_handler(void) { spin("usage fault"); }
void HwiP_reserved_handler(void) { spin("reserved exception"); }
void HwiP_svc_handler(void) { spin("service call"); }
void HwiP_debugMon_handler(void) { spin("debug monitor"); }
void HwiP_pendSV_handler(void) { spin("pend switch"); }

}  // extern "C"
