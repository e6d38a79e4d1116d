/*
 * Error-signalling module (ESM) driver. The module collects the device's
 * error events (group 1: up to 128 errors, each with an interrupt enable, an
 * interrupt level and an error-pin influence; group 2: errors the control
 * module gates) and raises a high-priority interrupt (routed to the core's
 * non-maskable interrupt) and a low-priority one. The driver registers both
 * interrupt routines; the program attaches up to ESM_MAX_NOTIFIERS
 * notifiers, each a callback for one error of one group, called in
 * interrupt context after the pending error has been cleared.
 */
#ifndef ESM_H_
#define ESM_H_

#include <stdint.h>

#include <kernel/dpl/HwiP.h>

#include "hw_access.h" /* Bool */

#ifdef __cplusplus
extern "C" {
#endif

/** Error codes reported through errCode. */
#define ESM_EINVAL (-3001)
#define ESM_ENOSLOT (-3004)

#define ESM_MAX_NOTIFIERS (4U)
#define ESM_NUM_INTR_PER_GROUP (32U)
#define ESM_MAX_GROUP1_ERRORS (128U)

/** The module's registers (32-bit). Group-1 errors 32n to 32n + 31 use block n. */
typedef struct {
    volatile uint32_t ESMIEPSR1; /* 0x00 error-pin influence set */
    volatile uint32_t ESMIEPCR1; /* 0x04 error-pin influence clear */
    volatile uint32_t ESMIESR1;  /* 0x08 interrupt enable set */
    volatile uint32_t ESMIECR1;  /* 0x0C interrupt enable clear */
    volatile uint32_t ESMILSR1;  /* 0x10 interrupt level set (high priority) */
    volatile uint32_t ESMILCR1;  /* 0x14 interrupt level clear (low priority) */
    volatile uint32_t ESMSR1;    /* 0x18 status, write 1 to clear */
    volatile uint32_t ESMSR2;    /* 0x1C group-2 status */
    volatile uint32_t ESMSR3;    /* 0x20 group-3 status */
    volatile uint32_t ESMEPSR;   /* 0x24 error-pin status */
    volatile uint32_t ESMIOFFHR; /* 0x28 offset of the highest-priority pending high-level error */
    volatile uint32_t ESMIOFFLR; /* 0x2C the same for the low level */
    volatile uint32_t RSVD0[4];  /* 0x30 */
    volatile uint32_t ESMIEPSR4; /* 0x40 */
    volatile uint32_t ESMIEPCR4; /* 0x44 */
    volatile uint32_t ESMIESR4;  /* 0x48 */
    volatile uint32_t ESMIECR4;  /* 0x4C */
    volatile uint32_t ESMILSR4;  /* 0x50 */
    volatile uint32_t ESMILCR4;  /* 0x54 */
    volatile uint32_t ESMSR4;    /* 0x58 */
    volatile uint32_t RSVD1[9];  /* 0x5C */
    volatile uint32_t ESMIEPSR7; /* 0x80 */
    volatile uint32_t ESMIEPCR7; /* 0x84 */
    volatile uint32_t ESMIESR7;  /* 0x88 */
    volatile uint32_t ESMIECR7;  /* 0x8C */
    volatile uint32_t ESMILSR7;  /* 0x90 */
    volatile uint32_t ESMILCR7;  /* 0x94 */
    volatile uint32_t ESMSR7;    /* 0x98 */
    volatile uint32_t RSVD2[9];  /* 0x9C */
    volatile uint32_t ESMIEPSR10; /* 0xC0 */
    volatile uint32_t ESMIEPCR10; /* 0xC4 */
    volatile uint32_t ESMIESR10;  /* 0xC8 */
    volatile uint32_t ESMIECR10;  /* 0xCC */
    volatile uint32_t ESMILSR10;  /* 0xD0 */
    volatile uint32_t ESMILCR10;  /* 0xD4 */
    volatile uint32_t ESMSR10;    /* 0xD8 */
} RGL_app_esmRegs;

/** The application control module, as far as the ESM uses it (gating at 0xBC). */
typedef struct {
    volatile uint32_t RSVD0[47];   /* 0x00 */
    volatile uint32_t ESM_GATING0; /* 0xBC */
    volatile uint32_t ESM_GATING1; /* 0xC0 */
    volatile uint32_t ESM_GATING2; /* 0xC4 */
    volatile uint32_t ESM_GATING3; /* 0xC8 */
    volatile uint32_t ESM_GATING4; /* 0xCC */
} RGL_app_ctrlEsmRegs;

typedef void (*ESM_CallBack)(void *arg);

typedef struct {
    RGL_app_esmRegs *ptrESMRegs;
    RGL_app_ctrlEsmRegs *ptrCtrlRegs;
    uint32_t numGroup1Err;
    uint32_t highPrioIntNum;
    uint32_t lowPrioIntNum;
    uint8_t intrHighPriority;
    uint8_t intrLowPriority;
} ESM_Attrs;

typedef struct {
    Bool bClearErrors; /**< 1: clear all error status at open */
} ESM_OpenParams;

typedef struct {
    uint32_t groupNumber;        /**< 1 or 2; 0 marks a free slot */
    uint32_t errorNumber;
    uint32_t setIntrPriorityLvl; /**< non-zero: high priority */
    Bool enableInfluenceOnErrPin;
    void *arg;
    ESM_CallBack notify;
} ESM_NotifyParams;

typedef struct ESM_Config_s *ESM_Handle;

typedef struct {
    ESM_Handle esmHandle;
    uint32_t esmBaseAddr;
    ESM_OpenParams params;
    HwiP_Object *hwiHandleHi;
    HwiP_Object hwiHiObj;
    HwiP_Object *hwiHandleLo;
    HwiP_Object hwiLoObj;
    ESM_NotifyParams notifyParams[ESM_MAX_NOTIFIERS];
    uint32_t numGroup1Err;
    uint32_t debugEsmISRCount[4];
} ESM_Object;

typedef struct ESM_Config_s {
    const ESM_Attrs *hwAttrs;
    ESM_Object *object;
} ESM_Config;

/** The program's configuration (generated). */
extern ESM_Config gEsmConfig[];
extern uint32_t gEsmConfigNum;

void ESM_init(void);
void ESM_deinit(void);
/**
 * Opens instance index (params NULL: errors are not cleared) and registers
 * both interrupt routines. NULL for a bad index, or when a routine cannot be
 * registered (after undoing what was registered).
 */
ESM_Handle ESM_open(uint32_t index, ESM_OpenParams *params);
/** Unregisters the interrupt routines; enables and notifiers stay as they are. */
void ESM_close(ESM_Handle handle);
/**
 * Fills the first free notifier slot and enables the error. Returns 0, or -1
 * with errCode ESM_EINVAL (bad handle, parameters, group or error number:
 * group 1 below the module's error count, group 2 at most 32) or
 * ESM_ENOSLOT (all slots taken).
 */
int32_t ESM_registerNotifier(ESM_Handle handle, ESM_NotifyParams *params, int32_t *errCode);
/** Disables the slot's error and frees the slot; -1 with ESM_EINVAL for a bad handle or index. */
int32_t ESM_deregisterNotifier(ESM_Handle handle, int32_t notifyIndex, int32_t *errCode);
/** Interrupt routines (the argument is the handle). */
void ESM_highpriority_interrupt(void *args);
void ESM_lowpriority_interrupt(void *args);
/** Decodes vec (offset register value - 1), clears a group-1 error and calls its notifier. */
void ESM_processInterrupt(void *arg, uint32_t vec, int32_t *groupNum, int32_t *vecNum);

#ifdef __cplusplus
}
#endif

#endif /* ESM_H_ */
