/*
 * EPWM: a stateless register layer for the enhanced PWM module: time base,
 * counter compare, action qualifier, dead band and chopper (bypassed or
 * switched off), trip zones and the event-trigger interrupt. Every function
 * takes the module's base address; the module's clock gate is opened by
 * SOC_setEpwmTbClk during start-up. All registers are 16-bit.
 */
#ifndef DRIVERS_EPWM_EPWM_H_
#define DRIVERS_EPWM_EPWM_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Base address of the module the programs use. */
#define EPWM_BASE_ADDR (0x57F7FC00U)

/* Register offsets. */
#define EPWM_TIME_BASE_CONTROL (0x00U)
#define EPWM_TIME_BASE_PERIOD (0x0AU)
#define EPWM_COMPARE_CONTROL (0x0EU)
#define EPWM_COMPARE_A (0x12U)
#define EPWM_COMPARE_B (0x14U)
#define EPWM_ACTION_A (0x16U)
#define EPWM_ACTION_B (0x18U)
#define EPWM_DEAD_BAND_CONTROL (0x1EU)
#define EPWM_TRIP_ZONE_SELECT (0x24U)
#define EPWM_EVENT_SELECT (0x32U)
#define EPWM_EVENT_PRESCALE (0x34U)
#define EPWM_EVENT_FLAG (0x36U)
#define EPWM_EVENT_CLEAR (0x38U)
#define EPWM_CHOPPER_CONTROL (0x3CU)

/* Counting modes (counterDir). */
#define EPWM_TB_COUNTER_DIR_UP (0U)
#define EPWM_TB_COUNTER_DIR_DOWN (1U)
#define EPWM_TB_COUNTER_DIR_UP_DOWN (2U)

/* Compare selector (cmpType) and output selector (pwmOutputCh). */
#define EPWM_CC_CMP_A (0U)
#define EPWM_CC_CMP_B (1U)
#define EPWM_OUTPUT_CH_A (0U)
#define EPWM_OUTPUT_CH_B (1U)

/* Action codes of the action qualifier. */
#define EPWM_AQ_ACTION_DONOTHING (0U)
#define EPWM_AQ_ACTION_LOW (1U)
#define EPWM_AQ_ACTION_HIGH (2U)
#define EPWM_AQ_ACTION_TOGGLE (3U)

/* Trip event types (tzEventType). */
#define EPWM_TZ_EVENT_ONE_SHOT (0U)
#define EPWM_TZ_EVENT_CYCLE_BY_CYCLE (1U)

/* Event-trigger interrupt sources (intrEvtSrc). */
#define EPWM_ET_INTR_EVT_CNT_EQ_ZRO (1U)
#define EPWM_ET_INTR_EVT_CNT_EQ_PRD (2U)

/* Actions of one output on each counter event (2-bit codes). */
typedef struct {
    uint32_t zeroAction;
    uint32_t prdAction;
    uint32_t cmpAUpAction;
    uint32_t cmpADownAction;
    uint32_t cmpBUpAction;
    uint32_t cmpBDownAction;
} EPWM_AqActionCfg;

void EPWM_tbTimebaseClkCfg(uint32_t baseAddr, uint32_t tbClk, uint32_t moduleClk);
void EPWM_tbPwmFreqCfg(uint32_t baseAddr, uint32_t tbClk, uint32_t pwmFreq, uint32_t counterDir,
                       uint32_t enableShadowWrite);
void EPWM_tbSyncDisable(uint32_t baseAddr);
void EPWM_tbSetSyncOutMode(uint32_t baseAddr, uint32_t syncOutMode);
void EPWM_tbSetEmulationMode(uint32_t baseAddr, uint32_t mode);
/* Returns 1 when written, 0 when refused (shadow full without overwrite, or
 * an unknown compare). */
uint32_t EPWM_counterComparatorCfg(uint32_t baseAddr, uint32_t cmpType, uint32_t cmpVal, uint32_t enableShadowWrite,
                                   uint32_t shadowToActiveLoadTrigger, uint32_t overwriteShadow);
void EPWM_aqActionOnOutputCfg(uint32_t baseAddr, uint32_t pwmOutputCh, const EPWM_AqActionCfg *pCfg);
void EPWM_deadbandBypass(uint32_t baseAddr);
void EPWM_chopperEnable(uint32_t baseAddr, uint32_t enableChopper);
void EPWM_tzTripEventDisable(uint32_t baseAddr, uint32_t tzEventType, uint32_t pinNum);
void EPWM_etIntrCfg(uint32_t baseAddr, uint32_t intrEvtSrc, uint32_t intrPrd);
void EPWM_etIntrEnable(uint32_t baseAddr);
void EPWM_etIntrDisable(uint32_t baseAddr);
void EPWM_etIntrClear(uint32_t baseAddr);
uint16_t EPWM_etIntrStatus(uint32_t baseAddr);

#ifdef __cplusplus
}
#endif

#endif /* DRIVERS_EPWM_EPWM_H_ */
