// Exception handlers of RTOS programs and their vector table: the port's
// service-call and pend-switch handlers at words 11 and 14; every fault and
// unexpected exception spins on a local flag that a debugger can clear.
#include <kernel/dpl/HwiP.h>

#include <kernel/nortos/dpl/m4/vectors.h>

#include "FreeRTOS.h"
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

KIT_DEFINE_VECTOR_TABLE(vPortSVCHandler, xPortPendSVHandler);
