/*
 * Cortex-M4F core instructions used by the kit: the interrupt masks
 * (BASEPRI, PRIMASK), wait-for-interrupt, barriers and the halt point of
 * loops that only a debugger can end.
 *
 * On the device these are single instructions; in the simulation build they
 * are calls into the simulated core, which takes any exception that becomes
 * deliverable when a mask is lowered.
 */
#ifndef CPU_M4_H_
#define CPU_M4_H_

#include <stdint.h>

#if defined(KIT_SIM)
#include "simcpu.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define CPU_HALT_ASSERT 1U  /* a failed assertion stopped the program */
#define CPU_HALT_FAULT 2U   /* a fault or unexpected exception handler was entered */
#define CPU_HALT_PARKED 3U  /* the program parked itself on purpose */

#if defined(KIT_SIM)

static inline uint32_t Cpu_getBasepri(void) { return simcpu_getBasepri(); }
static inline void Cpu_setBasepri(uint32_t value) { simcpu_setBasepri(value); }
static inline uint32_t Cpu_getPrimask(void) { return simcpu_getPrimask(); }
static inline void Cpu_disableIrq(void) { simcpu_setPrimask(1U); }
static inline void Cpu_enableIrq(void) { simcpu_setPrimask(0U); }
static inline void Cpu_wfi(void) { simcpu_wfi(); }
static inline void Cpu_dsb(void) { simcpu_barrier(); }
static inline void Cpu_isb(void) { simcpu_barrier(); }
static inline void Cpu_dmb(void) { simcpu_barrier(); }
static inline void Cpu_haltPoint(uint32_t kind, const char *what) { simcpu_haltPoint(kind, what); }

#else

static inline uint32_t Cpu_getBasepri(void)
{
    uint32_t value;
    __asm volatile("mrs %0, basepri" : "=r"(value));
    return value;
}
static inline void Cpu_setBasepri(uint32_t value) { __asm volatile("msr basepri, %0" : : "r"(value) : "memory"); }
static inline uint32_t Cpu_getPrimask(void)
{
    uint32_t value;
    __asm volatile("mrs %0, primask" : "=r"(value));
    return value;
}
static inline void Cpu_disableIrq(void) { __asm volatile("cpsid i" : : : "memory"); }
static inline void Cpu_enableIrq(void) { __asm volatile("cpsie i" : : : "memory"); }
static inline void Cpu_wfi(void) { __asm volatile("wfi" : : : "memory"); }
static inline void Cpu_dsb(void) { __asm volatile("dsb" : : : "memory"); }
static inline void Cpu_isb(void) { __asm volatile("isb" : : : "memory"); }
static inline void Cpu_dmb(void) { __asm volatile("dmb" : : : "memory"); }
/*
 * On the device the loop around a halt point simply spins until a debugger
 * ends it. A test image for the emulated core defines Cpu_haltHook, which
 * reports the halt and ends the program; device images leave it undefined,
 * so its address is null and nothing is called.
 */
extern void Cpu_haltHook(uint32_t kind, const char *what) __attribute__((weak));
static inline void Cpu_haltPoint(uint32_t kind, const char *what)
{
    if (Cpu_haltHook != 0) {
        Cpu_haltHook(kind, what);
    }
}

#endif

#ifdef __cplusplus
}
#endif

#endif /* CPU_M4_H_ */
