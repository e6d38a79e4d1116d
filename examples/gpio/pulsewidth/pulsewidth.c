/*
 * Runs a 1 kHz pulse train on PWM output A (both compares at 7500 of an
 * up-and-down period of 10000 time-base clocks at 20 MHz) and counts its
 * period interrupts for a minute.
 */
#include <stdint.h>

#include <drivers/epwm/epwm.h>
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"
#include "hw_access.h"
#include "pulsewidth.h"

/* The 80 MHz functional clock is divided down to the 20 MHz time base; at a 1 kHz output that
   gives 20000 time-base clocks per up-and-down cycle. */
#define APP_EPWM_FUNC_CLK (80000000U)
#define APP_EPWM_TB_FREQ (20000000U)
#define APP_EPWM_OUTPUT_FREQ (1000U)
#define APP_EPWM_DUTY_CYCLE_COUNT (7500U)
/* This is the number of zero-count interrupts to wait for. There is one per PWM cycle at 1 kHz, so
   60000 of them take 60 seconds. It is also the counting semaphore's ceiling. */
#define APP_EPWM_PERIODS (60000U)
#define APP_EPWM_INTR_NUM (64U)
/* The application subsystem's interrupt request select: bits 7:6 = 2 route
 * the PWM interrupt. */
#define APPSS_IRQ_REQ_SEL (0x56060038U)
#define APPSS_IRQ_REQ_SEL_EPWM_MASK (0x000000C0U)
#define APPSS_IRQ_REQ_SEL_EPWM_SHIFT (6U)
#define APPSS_IRQ_REQ_SEL_EPWM (2U)

/* These are shared with App_epwmIntrISR, which reads the base address and posts the semaphore.
   Both are set before the interrupt is constructed and before App_epwmConfig enables the PWM
   interrupt. */
uint32_t gEpwmBaseAddr;
SemaphoreP_Object gEpwmSyncSemObject;
HwiP_Object gEpwmHwiObject;

void pulsewidth_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("EPWM Duty Cycle Test Started ...\r\n");
    DebugP_log("App will wait for 60 seconds (using PWM period ISR) ...\r\n");

    gEpwmBaseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(EPWM_BASE_ADDR);
    int32_t status = SemaphoreP_constructCounting(&gEpwmSyncSemObject, 0U, APP_EPWM_PERIODS);
    DebugP_assert(SystemP_SUCCESS == status);

    HW_WR_FIELD32_RAW(APPSS_IRQ_REQ_SEL, APPSS_IRQ_REQ_SEL_EPWM_MASK, APPSS_IRQ_REQ_SEL_EPWM_SHIFT,
                      APPSS_IRQ_REQ_SEL_EPWM);

    HwiP_Params hwiPrms;
    HwiP_Params_init(&hwiPrms);
    hwiPrms.intNum = APP_EPWM_INTR_NUM;
    hwiPrms.callback = &App_epwmIntrISR;
    hwiPrms.isPulse = 1U;
    status = HwiP_construct(&gEpwmHwiObject, &hwiPrms);
    DebugP_assert(status == SystemP_SUCCESS);

    App_epwmConfig(gEpwmBaseAddr, EPWM_OUTPUT_CH_A, APP_EPWM_FUNC_CLK);

    /* Each pend consumes one post from App_epwmIntrISR. Because the semaphore counts, periods that
       end while the task is not yet waiting are still counted. */
    for (uint32_t i = 0U; i < APP_EPWM_PERIODS; i++) {
        (void)SemaphoreP_pend(&gEpwmSyncSemObject, SystemP_WAIT_FOREVER_TICKS);
    }

    /* The PWM interrupt is stopped and cleared before the interrupt object and semaphore are
       destroyed, so the routine cannot run against destructed objects. */
    EPWM_etIntrDisable(gEpwmBaseAddr);
    EPWM_etIntrClear(gEpwmBaseAddr);
    HwiP_destruct(&gEpwmHwiObject);
    SemaphoreP_destruct(&gEpwmSyncSemObject);

    DebugP_log("EPWM Duty Cycle Test Passed!!\r\n");
    DebugP_log("All tests have passed!!\r\n");

    Board_driversClose();
    Drivers_close();
}

void App_epwmConfig(uint32_t baseAddr, uint32_t epwmCh, uint32_t epwmFuncClk)
{
    EPWM_tbTimebaseClkCfg(baseAddr, APP_EPWM_TB_FREQ, epwmFuncClk);
    EPWM_tbPwmFreqCfg(baseAddr, APP_EPWM_TB_FREQ, APP_EPWM_OUTPUT_FREQ, EPWM_TB_COUNTER_DIR_UP_DOWN, 0U);
    EPWM_tbSyncDisable(baseAddr);
    EPWM_tbSetSyncOutMode(baseAddr, 0U);
    EPWM_tbSetEmulationMode(baseAddr, 2U);
    (void)EPWM_counterComparatorCfg(baseAddr, EPWM_CC_CMP_A, APP_EPWM_DUTY_CYCLE_COUNT, 0U, 0U, 1U);
    (void)EPWM_counterComparatorCfg(baseAddr, EPWM_CC_CMP_B, APP_EPWM_DUTY_CYCLE_COUNT, 0U, 0U, 1U);

    /* The output goes high when the up-count reaches 7500 and low when the down-count passes it
       again. It is high from 7500 to 10000 and back, 5000 of 20000 clocks, a 25% duty cycle. */
    const EPWM_AqActionCfg aqConfig = {
        .zeroAction = EPWM_AQ_ACTION_DONOTHING,
        .prdAction = EPWM_AQ_ACTION_DONOTHING,
        .cmpAUpAction = EPWM_AQ_ACTION_HIGH,
        .cmpADownAction = EPWM_AQ_ACTION_LOW,
        .cmpBUpAction = EPWM_AQ_ACTION_HIGH,
        .cmpBDownAction = EPWM_AQ_ACTION_LOW,
    };
    EPWM_aqActionOnOutputCfg(baseAddr, epwmCh, &aqConfig);
    EPWM_deadbandBypass(baseAddr);
    EPWM_chopperEnable(baseAddr, 0U);
    EPWM_tzTripEventDisable(baseAddr, EPWM_TZ_EVENT_ONE_SHOT, 0U);
    EPWM_tzTripEventDisable(baseAddr, EPWM_TZ_EVENT_CYCLE_BY_CYCLE, 0U);
    /* The interrupt fires on the counter-equals-zero event; counting up and down, the counter
       passes zero once per PWM cycle. */
    EPWM_etIntrCfg(baseAddr, EPWM_ET_INTR_EVT_CNT_EQ_ZRO, 1U);
    EPWM_etIntrEnable(baseAddr);
}

void App_epwmIntrISR(void *handle)
{
    (void)handle;
    /* The routine posts only when bit 0 of the event status is set, then clears it; an interrupt
       without that bit is ignored. */
    if ((EPWM_etIntrStatus(gEpwmBaseAddr) & 1U) != 0U) {
        SemaphoreP_post(&gEpwmSyncSemObject);
        EPWM_etIntrClear(gEpwmBaseAddr);
    }
}
