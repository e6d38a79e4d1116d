// CPU interrupt routines: PRIMASK, BASEPRI and wait for interrupt, each
// followed by the barriers that make its effect immediate.
#include <board/cpu.h>

#include "cpu_m4.h"

extern "C" {

uint32_t CPUcpsid(void)
{
    const uint32_t old = Cpu_getPrimask();
    Cpu_disableIrq();
    Cpu_dsb();
    Cpu_isb();
    return old;
}

uint32_t CPUcpsie(void)
{
    const uint32_t old = Cpu_getPrimask();
    Cpu_enableIrq();
    Cpu_dsb();
    Cpu_isb();
    return old;
}

uint32_t CPUprimask(void) { return Cpu_getPrimask(); }

void CPUbasepriSet(uint32_t newBasepri)
{
    Cpu_setBasepri(newBasepri);
    Cpu_dsb();
    Cpu_isb();
}

uint32_t CPUbasepriGet(void) { return Cpu_getBasepri(); }

void CPUwfi(void)
{
    Cpu_dsb();
    Cpu_isb();
    Cpu_wfi();
}

}  // extern "C"
