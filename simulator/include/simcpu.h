/*
 * The simulated core as firmware code sees it in the simulation build.
 *
 * Firmware never includes this header directly: the register-access helpers
 * (hw_access.h) and the core intrinsics (cpu_m4.h) call these functions when
 * the kit is built for the simulated device. Every call is a point at which
 * the simulated core may take a pending exception, after the access has
 * completed.
 */
#ifndef SIMCPU_H_
#define SIMCPU_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bus accesses of the stated width (1, 2 or 4 bytes) issued by the core. */
uint32_t simcpu_read(uint32_t addr, uint32_t size);
void simcpu_write(uint32_t addr, uint32_t size, uint32_t value);

/* The 32-bit bus address of a pointer; stops the run if it does not fit. */
uint32_t simcpu_busAddress(const volatile void *ptr);

/* Special registers and instructions. */
uint32_t simcpu_getBasepri(void);
void simcpu_setBasepri(uint32_t value);
uint32_t simcpu_getPrimask(void);
void simcpu_setPrimask(uint32_t value);
void simcpu_wfi(void);
void simcpu_barrier(void);

/*
 * Low-power deep sleep. On the device the core loses its state and starts
 * again at the resume address stored in the power manager; the simulated
 * core keeps the host context instead. simcpu_lpdsEnter saves it and calls
 * enterFxn, which requests deep sleep and waits for an interrupt; after the
 * wake-up the core calls the stored resume address in thread mode, and the
 * simcpu_lpdsResume there returns from simcpu_lpdsEnter (with the core reset:
 * masks clear, the system control space and the peripherals at their reset
 * state, unless restored in between) and gives 0. When enterFxn returns (its
 * wait ended without a power-down, a wake-up condition holding at entry),
 * simcpu_lpdsEnter gives 1 and nothing is kept.
 */
int32_t simcpu_lpdsEnter(void (*enterFxn)(void));
void simcpu_lpdsResume(void);

/* Kinds of loops that only a debugger can end on the device. */
#define SIMCPU_HALT_ASSERT 1U
#define SIMCPU_HALT_FAULT 2U
#define SIMCPU_HALT_PARKED 3U

/*
 * Called from inside a loop that spins until a debugger clears a flag: the
 * simulator reports the reason and ends the run with a distinct status.
 */
void simcpu_haltPoint(uint32_t kind, const char *what);

/*
 * Task contexts for an RTOS kernel on the simulated core.
 *
 * Each context runs on a host stack of its own, mapped in the simulator's
 * stack area (a guard page below it). Context 0 is the run's main context:
 * the stack the reset entry (or a test body) runs on.
 *
 * Contexts change only inside the pend-switch (PendSV) exception handler,
 * taken from thread mode: a context is always suspended inside that handler
 * and resumes there, so the core's exception state stays consistent. The
 * first switch into a new context completes the exception return of that
 * handler (taking whatever exception tail-chains) and then calls entry(arg)
 * in thread mode; entry must never return.
 */
#define SIMCPU_MAIN_CONTEXT 0U

/* A new context whose stack holds at least stackSize bytes (and never less than
 * 16 KiB, for the simulator's own frames); 0 if there is no room left. */
uint32_t simcpu_contextCreate(void (*entry)(void *arg), void *arg, uint32_t stackSize);
/* The (exclusive) top and the size of a context's host stack. */
uint32_t simcpu_contextStackTop(uint32_t context);
uint32_t simcpu_contextStackSize(uint32_t context);
/* The running context. */
uint32_t simcpu_contextCurrent(void);
/* From the PendSV handler: suspends the running context there and resumes `to`. */
void simcpu_contextSwitch(uint32_t to);
/* Releases a context that is not running; its stack may serve a later one. */
void simcpu_contextDelete(uint32_t context);

/* Top of the main stack of a firmware image in the simulation build. */
#define SIMCPU_MAIN_STACK_TOP_WORD 0x31000000
#define SIMCPU_MAIN_STACK_TOP ((uint32_t)SIMCPU_MAIN_STACK_TOP_WORD)

#ifdef __cplusplus
}
#endif

#endif /* SIMCPU_H_ */
