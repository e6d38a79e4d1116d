// The save and resume around LPDS on the simulated core, which keeps the
// host context over the deep sleep (see simcpu.h). The special registers are
// kept as on the device; those the simulated core does not have (stack
// pointers, FAULTMASK, CONTROL) are kept as 0.
#include <drivers/power/power.h>
#include <drivers/prcm/prcm.h>

#include "cpu_m4.h"

extern "C" {

int32_t Power_enterLPDS(void (*enterFxn)(void))
{
    Power_MCURegisters &r = Power_contextSave.m4Regs;
    r.msp = 0U;
    r.psp = 0U;
    r.primask = Cpu_getPrimask();
    r.faultmask = 0U;
    r.basepri = Cpu_getBasepri();
    r.control = 0U;
    PRCMLPDSRestoreInfoSet(simcpu_busAddress(reinterpret_cast<const volatile void *>(&Power_resumeLPDS)) | 1U);
    return simcpu_lpdsEnter(enterFxn);
}

// The resume address carries the Thumb bit, which the core strips: the
// routine lies at an even host address (an unoptimised build may place
// functions at any byte).
__attribute__((aligned(4))) void Power_resumeLPDS(void)
{
    const Power_MCURegisters &r = Power_contextSave.m4Regs;
    if (r.primask != 0U) {
        Cpu_disableIrq();
    }
    Cpu_setBasepri(r.basepri);
    Cpu_dsb();
    Cpu_isb();
    simcpu_lpdsResume();
}

}  // extern "C"
