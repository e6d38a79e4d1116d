/*
 * Watchdog driver: the windowed digital watchdog of an RTI timer instance.
 * Once opened it counts down from its preload; the program services it with
 * Watchdog_clear inside the configured window (the last 100 %, 50 %, ...,
 * 3.125 % of the period), or at expiry the configured reaction follows: a
 * device warm reset, or an error event that reaches the error-signalling
 * module. There is no way to stop it again; Watchdog_close does nothing.
 */
#ifndef WATCHDOG_H_
#define WATCHDOG_H_

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Reaction at expiry. */
typedef uint8_t Watchdog_ResetMode;
#define Watchdog_RESET_ON ((Watchdog_ResetMode)5U)   /**< device warm reset */
#define Watchdog_RESET_OFF ((Watchdog_ResetMode)10U) /**< error event, no reset */

/** Behaviour while a debugger halts the core. */
typedef uint8_t Watchdog_DebugMode;
#define Watchdog_DEBUG_STALL_ON ((Watchdog_DebugMode)0U)
#define Watchdog_DEBUG_STALL_OFF ((Watchdog_DebugMode)1U)

/** Open window, as the window-size register codes. */
typedef uint32_t Watchdog_WindowSize;
#define Watchdog_WINDOW_100_PERCENT ((Watchdog_WindowSize)5U)
#define Watchdog_WINDOW_50_PERCENT ((Watchdog_WindowSize)80U)
#define Watchdog_WINDOW_25_PERCENT ((Watchdog_WindowSize)1280U)
#define Watchdog_WINDOW_12_5_PERCENT ((Watchdog_WindowSize)20480U)
#define Watchdog_WINDOW_6_25_PERCENT ((Watchdog_WindowSize)327680U)
#define Watchdog_WINDOW_3_125_PERCENT ((Watchdog_WindowSize)5242880U)

typedef enum {
    Watchdog_DriverState_UNINIT = 0,
    Watchdog_DriverState_OPERATIONAL = 1
} Watchdog_DriverState;

/** Register offsets from the instance's base. */
#define WATCHDOG_RTIGCTRL (0x00U)
#define WATCHDOG_RTIDWDCTRL (0x90U)
#define WATCHDOG_RTIDWDPRLD (0x94U)
#define WATCHDOG_RTIWDSTATUS (0x98U)
#define WATCHDOG_RTIWDKEY (0x9CU)
#define WATCHDOG_RTIDWDCNTR (0xA0U)
#define WATCHDOG_RTIWWDRXNCTRL (0xA4U)
#define WATCHDOG_RTIWWDSIZECTRL (0xA8U)

/** The value written to the control register that starts the watchdog. */
#define WATCHDOG_ENABLE_KEY (0xA98559DAU)
/** The two service keys, written in this order. */
#define WATCHDOG_SERVICE_KEY1 (0xE51AU)
#define WATCHDOG_SERVICE_KEY2 (0xA35CU)
/** Input clocks per preload step. */
#define WATCHDOG_PRELOAD_STEP (8192U)

typedef struct Watchdog_Config_s *Watchdog_Handle;

/** Stored with the parameters; the driver never calls it. */
typedef void (*Watchdog_Callback)(void *args);

typedef struct {
    Watchdog_Callback callbackFxn;
    void *callbackFxnArgs;
    Watchdog_ResetMode resetMode;
    Watchdog_DebugMode debugStallMode;
    Watchdog_WindowSize windowSize;
    uint32_t expirationTime; /**< milliseconds */
} Watchdog_Params;

typedef struct {
    uint32_t instance;
    uint32_t baseAddr;
    uint32_t wdtClkFrequency; /**< Hz */
} Watchdog_HwAttrs;

typedef struct {
    Watchdog_DriverState state;
    Watchdog_Params params;
    uint32_t interruptsRxed;
    uint32_t watchdogCleared; /**< number of services */
} Watchdog_MCB;

typedef struct Watchdog_Config_s {
    void *object;          /**< Watchdog_MCB */
    const void *hwAttrs;   /**< Watchdog_HwAttrs */
} Watchdog_Config;

/** The program's configuration (generated). */
extern Watchdog_Config gWatchdogConfig[];
extern uint32_t gWatchdogConfigNum;

void Watchdog_init(void);
void Watchdog_deinit(void);
/** Defaults: no callback, reset at expiry, debug stall, 100 % window, 1000 ms. */
void Watchdog_paramsInit(Watchdog_Params *params);
/**
 * Configures and starts instance index (params NULL: the defaults). Returns
 * NULL for a bad index or an expiration time of more than 0x1FFFFFF input
 * clocks, leaving the watchdog untouched.
 */
Watchdog_Handle Watchdog_open(uint8_t index, Watchdog_Params *params);
/** Does nothing: the watchdog keeps running. */
void Watchdog_close(Watchdog_Handle handle);
/** Services the watchdog (safe from interrupt context); NULL does nothing. */
void Watchdog_clear(Watchdog_Handle handle);
/** True while a service would come too early (before the open window). */
bool Watchdog_isClosedWindow(Watchdog_Handle handle);
void Watchdog_setWindowSize(Watchdog_Handle handle, uint32_t windowSize);
uint32_t Watchdog_getWindowSize(Watchdog_Handle handle);
/** Writes the reaction: 5 reset, 10 error event. */
void Watchdog_setReaction(Watchdog_Handle handle, uint32_t reaction);
/** Releases the watchdog block from reset before it is enabled. */
void Watchdog_reset(Watchdog_Handle handle);
/** Routes the watchdog to the device warm reset. */
void Watchdog_configureWarmReset(Watchdog_Handle handle);

#ifdef __cplusplus
}
#endif

#endif /* WATCHDOG_H_ */
