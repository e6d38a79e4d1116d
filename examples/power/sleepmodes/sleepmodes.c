/*
 * sleepmodes: puts the device into low-power deep sleep (LPDS) or idle from a
 * console menu and reports the reset cause and, after deep sleep, the wake-up
 * source.
 *
 * After LPDS the device has lost its peripheral state. The power driver calls
 * power_LPDSresumehook in the idle task, with interrupts masked and the
 * scheduler suspended, where nothing may block: the hook restores only the
 * register-level set-up (log zones, log UART, RTI, clocks, pads) and wakes the
 * task "power_resume", which runs the driver inits and opens (they take
 * semaphores and wait for interrupts) and then gives "Power Sem". It runs at a
 * priority above the menu task's, so the menu goes on only with every driver
 * open again.
 */
#include <stdint.h>

#include <drivers/power/power.h>
#include <kernel/dpl/DebugP.h>
#include <utils/mathutils/mathutils.h>

#include "FreeRTOS.h"
#include "config.h"
#include "hw_access.h"
#include "queue.h"
#include "semphr.h"
#include "task.h"

#define POWER_TASK_PRI (2U)
#define POWER_TASK_STACK_WORDS (1024U)
#define RESUME_TASK_PRI (3U)
#define RESUME_TASK_STACK_WORDS (1024U)

#define LPDS_WAIT_TICKS (50000U)
#define IDLE_WAIT_TICKS (25000U)

/* Boot information: reset cause in bits 3:0, deep-sleep wake-up sources in bits 15:10. */
#define APPSS_BOOT_INFO_REG0 (0x56060310U)
#define BOOT_CAUSE_MASK (0xFU)
#define BOOT_CAUSE_DEEP_SLEEP (3U)
#define BOOT_WAKE_SHIFT (10U)
#define BOOT_WAKE_MASK (0x3FU)

static const char bootRst[6][15] = {"PORZ", "Warm Reset", "Deep Sleep", "Soft Reset", "STC_WARM", "STC_PORZ"};
static const char rdrWkp[6][15] = {"SLEEP COUNTER", "UART", "SPI", "GPIO/SYNCIN", "RTC CTR", "FRC INTERRUPT"};
static const char unknownName[] = "UNKNOWN";

static StaticSemaphore_t gPowerSemObj;
static SemaphoreHandle_t gPowerSem;
static StaticTask_t gPowerTaskObj;
static StackType_t gPowerTaskStack[POWER_TASK_STACK_WORDS] __attribute__((aligned(32)));
static TaskHandle_t gPowerTask;

static StaticSemaphore_t gResumeSemObj;
static SemaphoreHandle_t gResumeSem;
static StaticTask_t gResumeTaskObj;
static StackType_t gResumeTaskStack[RESUME_TASK_STACK_WORDS] __attribute__((aligned(32)));

static int32_t sel;

static uint32_t bootInfo(void) { return HW_RD_REG32_RAW(APPSS_BOOT_INFO_REG0); }

/* The name of reset cause 1 to 6; any other cause has none. */
static const char *resetName(uint32_t info)
{
    const uint32_t cause = info & BOOT_CAUSE_MASK;
    return (cause >= 1U && cause <= 6U) ? bootRst[cause - 1U] : unknownName;
}

/* The name of the highest wake-up source bit; none when no bit is set. */
static const char *wakeName(uint32_t info)
{
    const uint32_t bits = (info >> BOOT_WAKE_SHIFT) & BOOT_WAKE_MASK;
    return bits != 0U ? rdrWkp[mathUtils_floorLog2(bits)] : unknownName;
}

/* After LPDS, in the idle task: register-level set-up only, then hand over. */
void power_LPDSresumehook(void)
{
    (void)DebugP_logZoneEnable(DebugP_ZONE_ERROR);
    (void)DebugP_logZoneEnable(DebugP_ZONE_WARNING);
    DebugP_uartSetDrvIndex(0U);
    TimerP_init();
    PowerClock_init();
    Pinmux_init();
    (void)xSemaphoreGive(gResumeSem);
}

/* Idle wake-up: the menu task goes on. */
int_fast16_t power_idleresumehook(uint_fast16_t eventType, uintptr_t eventArg, uintptr_t clientArg)
{
    (void)eventType;
    (void)eventArg;
    (void)clientArg;
    (void)xSemaphoreGive(gPowerSem);
    return 0;
}

/* Re-opens the drivers after LPDS, in task context where waiting is allowed. */
static void power_resume(void *args)
{
    (void)args;
    for (;;) {
        (void)xSemaphoreTake(gResumeSem, portMAX_DELAY);
        (void)MCSPI_init();
        Drivers_uartInit();
        EDMA_init();
        Drivers_open();
        (void)Board_driversOpen();
        (void)xSemaphoreGive(gPowerSem);
    }
}

static void power_main(void *args)
{
    (void)args;
    DebugP_log("Reason for Reset is %s \r\n\n", resetName(bootInfo()));
    for (;;) {
        DebugP_log("\n*** Power Management Options : *** \n\r");
        DebugP_log("    1) for LPDS.  \n\r");
        DebugP_log("    2) for Idle Mode.  \n\r");
        DebugP_log("Please select Power Management mode :  ");
        /* An entry that is no number leaves sel at 0: the menu comes again. */
        sel = 0;
        (void)DebugP_scanf("%d", &sel);
        DebugP_log("\n\r");
        if (sel == 1) {
            DebugP_log("Entering LPDS.... \n\r");
            /* LPDS resets the UART: the line gets the log's last characters first. */
            UART_flushTxFifo(gUartHandle[0]);
            Power_enablePolicy();
            (void)xSemaphoreTake(gPowerSem, LPDS_WAIT_TICKS);
            (void)Power_disablePolicy();
            const Power_SleepState taken = Power_getLowPowModeTaken();
            if (taken == POWER_LPDS) {
                DebugP_log("\rExited LPDS!!\n\r");
                const uint32_t info = bootInfo();
                DebugP_log("Reason for Reset is %s \r\n", resetName(info));
                if ((info & BOOT_CAUSE_MASK) == BOOT_CAUSE_DEEP_SLEEP) {
                    DebugP_log("Reason for Deep Sleep Wakeup is %s \r\n", wakeName(info));
                }
            } else if (taken == POWER_IDLE) {
                DebugP_log("\rIdle State is taken as the LPDS Threshold is %d ms but avaialble idle time is %d ms!!\n\r",
                           (int)(Power_getThresholds(POWER_LPDS) / 1000U), (int)LPDS_WAIT_TICKS);
            }
        } else if (sel == 2) {
            DebugP_log("Entering IDLE....\n");
            Power_enablePolicy();
            (void)xSemaphoreTake(gPowerSem, IDLE_WAIT_TICKS);
            (void)Power_disablePolicy();
            DebugP_log("\n\rExited IDLE!! \n\r");
        }
    }
}

void sleepmodes_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();
    gPowerSem = xQueueGenericCreateStatic(1U, 0U, NULL, &gPowerSemObj, queueQUEUE_TYPE_BINARY_SEMAPHORE);
    vQueueAddToRegistry(gPowerSem, "Power Sem");
    gResumeSem = xQueueGenericCreateStatic(1U, 0U, NULL, &gResumeSemObj, queueQUEUE_TYPE_BINARY_SEMAPHORE);
    (void)xTaskCreateStatic(power_resume, "power_resume", RESUME_TASK_STACK_WORDS, NULL, RESUME_TASK_PRI,
                            gResumeTaskStack, &gResumeTaskObj);
    gPowerTask = xTaskCreateStatic(power_main, "power", POWER_TASK_STACK_WORDS, NULL, POWER_TASK_PRI, gPowerTaskStack,
                                   &gPowerTaskObj);
}
