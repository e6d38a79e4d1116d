/*
 * Power driver: one low-power transition at a time - low-power deep sleep
 * (LPDS, the core and most of the device power down and the program resumes
 * from retained RAM), sleep, and idle (the core waits for an interrupt with
 * most peripheral clocks gated). Registered clients are notified before and
 * after each transition; the generated configuration Power_config fixes
 * thresholds, latencies, wake-up sources, RAM retention and pins.
 */
#ifndef POWER_H_
#define POWER_H_

#include <stdbool.h>
#include <stdint.h>

#include <drivers/utils/List.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Low-power states. */
typedef uint8_t Power_SleepState;
#define POWER_LPDS ((Power_SleepState)0U)
#define POWER_SLEEP ((Power_SleepState)1U)
#define POWER_IDLE ((Power_SleepState)2U)
#define POWER_NONE ((Power_SleepState)3U)

typedef enum { Power_TOTAL_LATENCY = 0, Power_RESUME_LATENCY = 1 } Power_LatencyType;

/** Notification events (bit mask). */
#define PowerLPDS_ENTERING_LPDS (0x1U)
#define PowerLPDS_ENTERING_SLEEP (0x2U)
#define PowerLPDS_ENTERING_IDLE (0x4U)
#define PowerLPDS_AWAKE_LPDS (0x8U)
#define PowerLPDS_AWAKE_SLEEP (0x10U)
#define PowerLPDS_AWAKE_IDLE (0x20U)

/** Results. */
#define Power_SOK (0)
#define Power_EFAIL (-1)
#define Power_EINVALIDINPUT (-2)
#define Power_EINVALIDPOINTER (-3)
#define Power_EBUSY (-5)
/** LPDS or sleep was not entered: an interrupt was pending when the core
 * began to wait (the device stays powered and the interrupt is served once
 * the caller unmasks interrupts). The wait runs with PRIMASK set and BASEPRI
 * clear, so any enabled interrupt ends it, whatever priority ceiling the
 * caller had raised; the caller's masks are put back before the return. The clients had both the entering and the
 * awake event; the LPDS resume hook is not called. */
#define Power_EABORTED (-6)

/** Transition states of the driver. */
#define Power_ACTIVE (1U)
#define Power_ENTERING_LPDS (2U)
#define Power_EXITING_LPDS (3U)
#define Power_ENTERING_SLEEP (4U)
#define Power_EXITING_SLEEP (5U)
#define Power_ENTERING_IDLE (6U)

/** Maximum number of pins parked before LPDS. */
#define Power_MAX_PARK_PINS (24U)
/** Number of resource ids. */
#define Power_NUM_RESOURCES (16U)

typedef enum { POWER_GPIO_WAKEUP_LPDS = 0, POWER_SYNCIN_IO_WAKEUP_LPDS = 1 } Power_GPIO_SYNCIO_Wakeup_Enable;

typedef void (*Power_PolicyInitFxn)(void);
typedef void (*Power_PolicyFxn)(uint64_t sleepTimeus);
typedef int_fast16_t (*Power_NotifyFxn)(uint_fast16_t eventType, uintptr_t eventArg, uintptr_t clientArg);

/** A pin parked before LPDS: its pad register offset and 1 to leave it alone. */
typedef struct {
    uint32_t pin;
    uint32_t parkState;
} Power_ParkInfo;

/** The wake-up settings of LPDS. */
typedef struct {
    bool enableGPIOSyncIOWakeupLPDS;
    bool enableSleepCounterWakeupLPDS;
    bool enableUARTWakeupLPDS;
    bool enableSPICSWakeupLPDS;
    bool enableRTCWakeupLPDS;
    bool enableFRCWakeupLPDS;
    Power_GPIO_SYNCIO_Wakeup_Enable selectGpioSyncIOLpds;
    uint32_t wakeupGPIOSyncIOEdgeLPDS;
} Power_Wakeup;

/** The driver's configuration (the program's Power_config). */
typedef struct {
    Power_PolicyInitFxn policyInitFxn;
    Power_PolicyFxn policyFxn;
    void (*enterLPDSHookFxn)(void);
    void (*resumeLPDSHookFxn)(void);
    bool enablePolicy;
    bool enableGPIOSyncIOWakeupLPDS;
    bool enableSleepCounterWakeupLPDS;
    bool enableUARTWakeupLPDS;
    bool enableSPICSWakeupLPDS;
    bool enableRTCWakeupLPDS;
    bool enableFRCWakeupLPDS;
    Power_GPIO_SYNCIO_Wakeup_Enable selectGpioSyncIOLpds;
    uint32_t wakeupGPIOEdgeLPDS;
    uint32_t wakeupSyncIOEdgeLPDS;
    uint32_t ramRetentionMaskLPDS;
    bool keepDebugActiveDuringLPDS;
    const Power_ParkInfo *pinParkDefs;
    uint32_t numPins;
    uint32_t LPDSThreshold;
    uint32_t totalLatencyForLPDS;
    uint32_t resumeLatencyForLPDS;
    uint32_t sleepThreshold;
    uint32_t totalLatencyForSleep;
    uint32_t resumeLatencyForSleep;
    uint32_t idleThreshold;
    uint32_t totalLatencyForIdle;
    uint32_t resumeLatencyForIdle;
} Power_ConfigV1;

/** A notification client (owned by the client, linked while registered). */
typedef struct {
    List_Elem link;
    uint_fast16_t eventTypes;
    Power_NotifyFxn notifyFxn;
    uintptr_t clientArg;
} Power_NotifyObj;

/** The driver's state. */
typedef struct {
    List_List notifyList;
    uint32_t constraintMask;
    uint32_t state;
    uint16_t dbRecords[Power_NUM_RESOURCES];
    bool enablePolicy;
    bool initialized;
    uint8_t refCount[Power_NUM_RESOURCES];
    uint8_t constraintCounts[3];
    Power_PolicyFxn policyFxn;
    uint32_t pinMode[Power_MAX_PARK_PINS];
    uint32_t pinLockMask;
    Power_Wakeup wakeupConfig;
} Power_ModuleState;

/** The core's special registers kept over LPDS. */
typedef struct {
    uint32_t msp;
    uint32_t psp;
    uint32_t psr;
    uint32_t primask;
    uint32_t faultmask;
    uint32_t basepri;
    uint32_t control;
} Power_MCURegisters;

/** The system control block and interrupt-controller registers kept over LPDS and sleep. */
typedef struct {
    uint32_t vectorTable;
    uint32_t auxCtrl;
    uint32_t intCtrlState;
    uint32_t appInt;
    uint32_t sysCtrl;
    uint32_t configCtrl;
    uint32_t sysPri1;
    uint32_t sysPri2;
    uint32_t sysPri3;
    uint32_t sysHcrs;
    uint32_t systickCtrl;
    uint32_t systickReload;
    uint32_t systickCalib;
    uint32_t intSetEn[6];
    uint32_t intPriority[49];
} Power_NVICRegisters;

/** Number of MPU regions kept over LPDS and sleep. */
#define Power_MPU_REGIONS (8U)

/** The memory protection unit and the coprocessor access control kept over
 * LPDS and sleep: CPACR, MPU_CTRL, and RBAR and RASR of each region. */
typedef struct {
    uint32_t cpacr;
    uint32_t mpuCtrl;
    uint32_t mpuRbar[Power_MPU_REGIONS];
    uint32_t mpuRasr[Power_MPU_REGIONS];
} Power_MPURegisters;

/* The record is kept in retained RAM. mpuRegs comes after the other members,
 * so that their offsets (which the machine-level save and resume use) are
 * unchanged; code that sizes or copies the record whole sees it larger. */
typedef struct {
    Power_MCURegisters m4Regs;
    Power_NVICRegisters nvicRegs;
    Power_MPURegisters mpuRegs;
} Power_SaveRegisters;

/** The program's configuration. The kit provides a default that keeps the policy off. */
extern const Power_ConfigV1 Power_config;
extern Power_ModuleState Power_module;
extern Power_SaveRegisters Power_contextSave;

int_fast16_t Power_init(void);
int_fast16_t Power_sleep(uint_fast16_t sleepState);
/* Registers a client for the events of eventTypes: Power_SOK;
 * Power_EINVALIDPOINTER without object or function; Power_EINVALIDINPUT for
 * an object already registered (its registration stays as it was: unregister
 * it first to change it). */
int_fast16_t Power_registerNotify(Power_NotifyObj *pNotifyObj, uint_fast16_t eventTypes, Power_NotifyFxn notifyFxn,
                                  uintptr_t clientArg);
/* Unregisters a client; an object that is not registered (or null) is left
 * alone and the list unchanged. */
void Power_unregisterNotify(Power_NotifyObj *pNotifyObj);
void Power_idleFunc(uint64_t sleepTimeus);
void Power_enablePolicy(void);
bool Power_disablePolicy(void);
uint32_t Power_getThresholds(Power_SleepState state);
uint32_t Power_getTransitionLatency(Power_SleepState state, Power_LatencyType type);
uint_fast32_t Power_getConstraintMask(void);
int_fast16_t Power_getDependencyCount(uint_fast16_t resourceId);
void Power_setLowPowModeTaken(Power_SleepState mode);
Power_SleepState Power_getLowPowModeTaken(void);
void Power_configureWakeup(Power_Wakeup *wakeup);

/* The idle wake-up interrupt routine (device line 0). */
void Power_idleWicIsr(void *args);

/* The policy of the configuration (tickless idle of RTOS programs; empty in bare-metal programs). */
void Power_sleepPolicy(uint64_t sleepTimeus);
void Power_initPolicy(void);

/*
 * Machine-level save and resume around LPDS: Power_enterLPDS keeps the
 * core's context and calls enterFxn; the core resumes in Power_resumeLPDS,
 * which returns 0 from Power_enterLPDS. When enterFxn itself returns (its
 * wait ended without a power-down), Power_enterLPDS returns 1.
 */
int32_t Power_enterLPDS(void (*enterFxn)(void));
void Power_resumeLPDS(void);

/* Program hooks: called after LPDS (through the configuration) and on the idle wake-up event. */
void power_LPDSresumehook(void);
int_fast16_t power_idleresumehook(uint_fast16_t eventType, uintptr_t eventArg, uintptr_t clientArg);

#ifdef __cplusplus
}
#endif

#endif /* POWER_H_ */
