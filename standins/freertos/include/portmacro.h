/*
 * Port of the kit's RTOS kernel: types and the few operations that depend on
 * the core. One port serves the Cortex-M4F device (context switch in the
 * pend-switch exception, first task started by a service call, critical
 * sections on BASEPRI) and one the simulated core (each task on a host
 * stack of its own, switched in the simulated pend-switch exception).
 * Included through FreeRTOS.h.
 */
#ifndef PORTMACRO_H_
#define PORTMACRO_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t StackType_t;
typedef int32_t BaseType_t;
typedef uint32_t UBaseType_t;
typedef uint32_t TickType_t;

#define portMAX_DELAY ((TickType_t)0xFFFFFFFFU)
#define portTICK_PERIOD_MS ((TickType_t)1000U / (TickType_t)configTICK_RATE_HZ)
#define portSTACK_GROWTH (-1)
#define portBYTE_ALIGNMENT 8
#define portPOINTER_SIZE_TYPE uintptr_t

/* Pend a context switch: the pend-switch exception runs as soon as the
 * execution priority allows (at once in a task outside critical sections,
 * after the last interrupt routine otherwise). vPortYield, the task's own
 * yield, first checks the calling task's stack. */
void vPortPendSwitch(void);
void vPortYield(void);
#define portYIELD() vPortYield()
#define portYIELD_WITHIN_API() vPortPendSwitch()
#define portEND_SWITCHING_ISR(xSwitchRequired) \
    do {                                       \
        if ((xSwitchRequired) != 0) {          \
            vPortPendSwitch();                 \
        }                                      \
    } while (0)
#define portYIELD_FROM_ISR(x) portEND_SWITCHING_ISR(x)

/*
 * Critical sections: BASEPRI raised to the interrupt ceiling. Sections nest
 * with a count; leaving the outermost one restores the BASEPRI value that
 * entering it found, so a kernel call inside the porting layer's own
 * critical section (HwiP_disable) leaves interrupts masked, and kernel calls
 * made before the scheduler starts leave the mask as they found it.
 */
extern volatile UBaseType_t uxCriticalNesting;
void vPortEnterCritical(void);
void vPortExitCritical(void);
uint32_t ulPortRaiseBASEPRI(void);
void vPortSetBASEPRI(uint32_t ulNewMask);
#define portENTER_CRITICAL() vPortEnterCritical()
#define portEXIT_CRITICAL() vPortExitCritical()
#define portDISABLE_INTERRUPTS() ((void)ulPortRaiseBASEPRI())
#define portENABLE_INTERRUPTS() vPortSetBASEPRI(0U)
#define portSET_INTERRUPT_MASK_FROM_ISR() ulPortRaiseBASEPRI()
#define portCLEAR_INTERRUPT_MASK_FROM_ISR(x) vPortSetBASEPRI(x)

/*
 * Kernel calls from interrupt routines are allowed only up to the interrupt
 * ceiling: a routine more urgent than configMAX_SYSCALL_INTERRUPT_PRIORITY
 * is not masked by the kernel's critical sections and would change its
 * lists under it. The check stops such a call at the kernel's assertion.
 */
void vPortValidateInterruptPriority(void);
#define portASSERT_IF_INTERRUPT_PRIORITY_INVALID() vPortValidateInterruptPriority()

/* Non-zero while the core handles an exception. */
BaseType_t xPortIsInsideInterrupt(void);

/* Full access to the floating-point unit (coprocessor access control). */
void vPortEnableVFP(void);

/*
 * Starts the task the kernel selected; called last by xPortStartScheduler.
 * On the device it does not return. In the simulation build it returns
 * (through vTaskStartScheduler) once a task calls vTaskEndScheduler.
 */
void vPortStartFirstTask(void);

/* Exception handlers of the port: vector words 11 and 14. */
void vPortSVCHandler(void);
void xPortPendSVHandler(void);

/* Supplied by the program (the porting layer): the scheduler start, which
 * sets the exception priorities, clears uxCriticalNesting, enables the FPU
 * with lazy saving and calls vPortStartFirstTask; and the tick, which calls
 * xTaskIncrementTick at the interrupt ceiling and pends a switch when asked. */
BaseType_t xPortStartScheduler(void);

#if defined(KIT_SIM)
/* The saved context of a task: its host context and the lowest address of
 * its stack budget. */
typedef struct {
    uint32_t ulContext;
    uint32_t ulStackLimit;
} PortTaskContext_t;
#define portHAS_END_SCHEDULER 1
#else
/* The saved context of a task: its stack pointer (the context lies on its stack). */
typedef StackType_t *volatile PortTaskContext_t;
#define portHAS_END_SCHEDULER 0
#endif

#ifdef __cplusplus
}
#endif

#endif /* PORTMACRO_H_ */
