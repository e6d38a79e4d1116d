/*
 * Interrupts: registration of interrupt service routines with their argument
 * and priority, single-interrupt control and the porting layer's critical
 * section.
 *
 * Interrupt numbers are the core's exception numbers: device line n is
 * number n + 16; 2 is the non-maskable interrupt and 15 SysTick.
 * Priorities run from 0 (highest) to 7 (lowest).
 */
#ifndef HWIP_H_
#define HWIP_H_

#include <stdint.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Number of exception numbers handled by the porting layer (64 device lines). */
#define HwiP_MAX_INTERRUPTS (80U)
/** Lowest priority; the critical section masks this priority only. */
#define HwiP_MAX_PRIORITY (7U)

#define HwiP_OBJECT_SIZE_MAX (32U)

typedef void (*HwiP_FxnCallback)(void *args);

typedef struct {
    uint32_t intNum;           /**< exception number, 2 or 15 to 79 */
    HwiP_FxnCallback callback; /**< routine to run */
    void *args;                /**< argument passed to the routine */
    uint16_t eventId;          /**< not used on this core */
    uint8_t priority;          /**< 0 (highest) to 7 */
    uint8_t isFIQ;             /**< not used on this core */
    uint8_t isPulse;           /**< not used on this core */
} HwiP_Params;

typedef struct {
    SystemP_OpaqueWord rsv[SystemP_OPAQUE_WORDS(HwiP_OBJECT_SIZE_MAX)];
} HwiP_Object;

/* Registration table, indexed by exception number. */
typedef struct {
    HwiP_FxnCallback isr[HwiP_MAX_INTERRUPTS];
    void *isrArgs[HwiP_MAX_INTERRUPTS];
} HwiP_Ctrl;

extern HwiP_Ctrl gHwiCtrl;

/** The 80-word vector table at the start of RAM (words are 32-bit addresses). */
extern uint32_t gHwiP_vectorTable[HwiP_MAX_INTERRUPTS];

void HwiP_init(void);
void HwiP_Params_init(HwiP_Params *params);
int32_t HwiP_construct(HwiP_Object *obj, const HwiP_Params *params);
void HwiP_destruct(HwiP_Object *obj);
int32_t HwiP_setArgs(HwiP_Object *obj, void *args);
void HwiP_enableInt(uint32_t intNum);
uint32_t HwiP_disableInt(uint32_t intNum);
void HwiP_restoreInt(uint32_t intNum, uint32_t oldEnableState);
void HwiP_clearInt(uint32_t intNum);
void HwiP_setPri(uint32_t intNum, uint32_t priority);
void HwiP_post(uint32_t intNum);
uintptr_t HwiP_disable(void);
void HwiP_restore(uintptr_t key);
void HwiP_enable(void);
uint32_t HwiP_inISR(void);

/* Exception entries of the vector table. */
void HwiP_interrupt_handler(void);
void HwiP_nmi_handler(void);
void HwiP_hardFault_handler(void);
void HwiP_memFault_handler(void);
void HwiP_busFault_handler(void);
void HwiP_usageFault_handler(void);
void HwiP_reserved_handler(void);
void HwiP_svc_handler(void);
void HwiP_debugMon_handler(void);
void HwiP_pendSV_handler(void);

/* Reset entry and the optional MPU set-up hook that it calls. */
void _c_int00(void);
void __mpu_init(void);

#ifdef __cplusplus
}
#endif

#endif /* HWIP_H_ */
