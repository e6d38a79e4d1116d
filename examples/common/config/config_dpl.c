/* Porting-layer set-up: tick, MPU, log sink. */
#include <stdio.h>

#include "config.h"

/* The name of the device variant the program is built for. */
__attribute__((used)) const char gKitDeviceVariant[] = KIT_DEVICE_VARIANT;
/* The stream the simulator's runner shows by default. */
__attribute__((used)) const char gKitShowStream[] = CONFIG_SHOW_STREAM;

/* SysTick at 160 MHz, 1 ms tick. */
ClockP_Config gClockConfig = {
    .timerBaseAddr = 0xE000E010U,
    .timerHwiIntNum = 15U,
    .timerInputClkHz = 160000000U,
    .timerInputPreScaler = 1U,
    .usecPerTick = 1000U,
};

#if CONFIG_MPU
MpuP_Config gMpuConfig = {.numRegions = 3U, .enableBackgroundRegion = 0U, .enableMpu = 1U};

/* An enabled region, open to all for reading and writing, no subregion disabled. */
#define MPU_REGION(base, sizeCode, ...) \
    {.baseAddr = (base),                \
     .size = (sizeCode),                \
     .attrs = {.isEnable = 1U, .accessPerm = MpuP_AP_ALL_RW, .subregionDisableMask = 0U, __VA_ARGS__}}
/* Memory types of a region. */
#define MPU_DEVICE_MEMORY .isCacheable = 0U, .isBufferable = 0U, .isSharable = 1U, .isExecuteNever = 1U, .tex = 0U
#define MPU_NORMAL_MEMORY .isCacheable = 1U, .isBufferable = 1U, .isSharable = 0U, .isExecuteNever = 0U, .tex = 1U

MpuP_RegionConfig gMpuRegionConfig[] = {
    /* Everything: device memory, no execution. */
    MPU_REGION(0x0U, 31U, MPU_DEVICE_MEMORY),
    /* Local RAM and its bus view: normal memory. */
    MPU_REGION(0x00400000U, 18U, MPU_NORMAL_MEMORY),
    MPU_REGION(0x22400000U, 18U, MPU_NORMAL_MEMORY),
};

void __mpu_init(void) { MpuP_init(); }
#endif

#if CONFIG_RTI_TIMER
#include <drivers/soc/soc.h>
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/TimerP.h>

#include "hw_access.h"

#define RTI_BASE (0x56F7F000U)
#define RTI_INT_NUM (59U)
#define APP_RTI_CLKCTL (0x56040034U)
#define APP_IPCFGCLKGATE0 (0x56040074U)
#define APP_IPCFGCLKGATE0_RTI_MASK (0x001C0000U)
#define APP_IPCFGCLKGATE0_RTI_SHIFT (18U)

uint32_t gTimerBaseAddr;
static HwiP_Object gTimerHwiObj;

static void TimerP_isr0(void *args)
{
    (void)args;
    TimerP_clearOverflowInt(gTimerBaseAddr);
    HwiP_clearInt(RTI_INT_NUM);
}

/* The RTI as a 10-second periodic timer, set up but not started. */
void TimerP_init(void)
{
    SOC_controlModuleUnlockMMR(1U, 0U);
    HW_WR_REG32_RAW(APP_RTI_CLKCTL, 0U);
    SOC_controlModuleLockMMR(1U, 0U);
    gTimerBaseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(RTI_BASE);
    HW_WR_FIELD32_RAW(APP_IPCFGCLKGATE0, APP_IPCFGCLKGATE0_RTI_MASK, APP_IPCFGCLKGATE0_RTI_SHIFT, 0U);
    TimerP_Params params;
    TimerP_Params_init(&params);
    params.inputPreScaler = 1U;
    params.inputClkHz = 40000000U;
    params.periodInUsec = 10000000U;
    params.oneshotMode = 0U;
    params.enableOverflowInt = 1U;
    TimerP_setup(gTimerBaseAddr, &params);
    HwiP_Params hwiParams;
    HwiP_Params_init(&hwiParams);
    hwiParams.intNum = RTI_INT_NUM;
    hwiParams.callback = TimerP_isr0;
    hwiParams.priority = 4U;
    const int32_t status = HwiP_construct(&gTimerHwiObj, &hwiParams);
    DebugP_assertNoLog(status == SystemP_SUCCESS);
}
#endif

void Dpl_init(void)
{
    HwiP_init();
    (void)DebugP_logZoneEnable(DebugP_ZONE_ERROR);
    (void)DebugP_logZoneEnable(DebugP_ZONE_WARNING);
#if CONFIG_LOG_SINK != CONFIG_LOG_CONSOLE_ONLY
    DebugP_uartSetDrvIndex(0U);
#endif
    ClockP_init();
#if CONFIG_RTI_TIMER
    TimerP_init();
#endif
    HwiP_enable();
}

void Dpl_deinit(void) {}

void putchar_(char character)
{
#if CONFIG_LOG_SINK == CONFIG_LOG_CONSOLE_AND_UART
    (void)putchar(character);
    DebugP_uartLogWriterPutChar(character);
#elif CONFIG_LOG_SINK == CONFIG_LOG_UART_ONLY
    DebugP_uartLogWriterPutChar(character);
#else
    (void)putchar(character);
#endif
}
