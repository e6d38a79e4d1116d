/* Driver tables, System_init/System_deinit and Drivers_open/Drivers_close. */
#include "config.h"

#include "hw_access.h"

/* ------------------------------------------------------------------ UART */
#if CONFIG_UART
#define UART1_BASE (0x57F7F000U)
#define UART0_BASE (0x53F7F000U)

UART_Attrs gUartAttrs[1] = {{.baseAddr = UART1_BASE, .inputClkFreq = 40000000U}};
UART_Object gUartObjects[1];
UART_Config gUartConfig[1] = {{&gUartAttrs[0], &gUartObjects[0]}};
uint32_t gUartConfigNum = 1U;
UART_Handle gUartHandle[1];

#if CONFIG_UART_READ_MODE == UART_TRANSFER_CALLBACK || CONFIG_UART_WRITE_MODE == UART_TRANSFER_CALLBACK
void CONFIG_UART_READ_CALLBACK(UART_Handle handle, UART_Transaction *trans);
void CONFIG_UART_WRITE_CALLBACK(UART_Handle handle, UART_Transaction *trans);
#endif

UART_Params gUartParams[1] = {{
    .baudRate = 115200U,
    .dataLength = 7U,
    .stopBits = 0U,
    .parityType = 0U,
    .readMode = CONFIG_UART_READ_MODE,
    .writeMode = CONFIG_UART_WRITE_MODE,
    .readCallbackFxn = CONFIG_UART_READ_CALLBACK,
    .writeCallbackFxn = CONFIG_UART_WRITE_CALLBACK,
    .transferMode = CONFIG_UART_TRANSFER_MODE,
    .intrNum = 78U,
    .intrPriority = 7U,
    .edmaInst = CONFIG_UART_EDMA_INSTANCE,
    .rxEvtNum = 34U,
    .txEvtNum = 35U,
}};

void Drivers_uartInit(void)
{
    for (uint32_t i = 0U; i < gUartConfigNum; i++) {
        if (gUartAttrs[i].baseAddr == UART0_BASE) {
            gUartAttrs[i].inputClkFreq = SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_UART0);
        } else if (gUartAttrs[i].baseAddr == UART1_BASE) {
            gUartAttrs[i].inputClkFreq = SOC_rcmGetPeripheralClock(SOC_RcmPeripheralId_APPSS_UART1);
        }
    }
    UART_init();
}

static void Drivers_uartClose(void)
{
    for (uint32_t i = 0U; i < gUartConfigNum; i++) {
        if (gUartHandle[i] != NULL) {
            UART_close(gUartHandle[i]);
            gUartHandle[i] = NULL;
        }
    }
}

static void Drivers_uartOpen(void)
{
    for (uint32_t i = 0U; i < gUartConfigNum; i++) {
        gUartHandle[i] = NULL;
    }
    for (uint32_t i = 0U; i < gUartConfigNum; i++) {
        gUartHandle[i] = UART_open(i, &gUartParams[i]);
        if (gUartHandle[i] == NULL) {
            DebugP_logError("UART open failed for instance %d !!!\r\n", (int)i);
            Drivers_uartClose();
            break;
        }
    }
}
#define CONFIG_INIT_UART() Drivers_uartInit()
#define CONFIG_DEINIT_UART() UART_deinit()
#define CONFIG_OPEN_UART() Drivers_uartOpen()
#define CONFIG_CLOSE_UART() Drivers_uartClose()
#endif

/* ------------------------------------------------------------------ EDMA */
#if CONFIG_EDMA
#define EDMA_ALL_RESOURCES                                                                            \
    {                                                                                                 \
        .dmaCh = {0xFFFFFFFFU, 0xFFFFFFFFU}, .qdmaCh = 0xFFU, .tcc = {0xFFFFFFFFU, 0xFFFFFFFFU},       \
        .paramSet = {0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU},                             \
    }

#if CONFIG_EDMA_ACCEL_SUBSYSTEM
#define EDMA_BASE (0x55080000U)
#define EDMA_COMPLETION_INT (33U)
#define EDMA_AGG_ENABLE (0x560602ECU)
#define EDMA_AGG_STATUS (0x560602F0U)
#else
#define EDMA_BASE (0x56000000U)
#define EDMA_COMPLETION_INT (31U)
#define EDMA_AGG_ENABLE (0x56060214U)
#define EDMA_AGG_STATUS (0x56060218U)
#endif

static const EDMA_Attrs gEdmaAttrs[1] = {{
    .baseAddr = EDMA_BASE,
    .initPrms = {.regionId = 0U,
                 .queNum = 0U,
                 .initParamSet = 0U,
                 .ownResource = EDMA_ALL_RESOURCES,
                 .reservedDmaCh = {CONFIG_EDMA_RESERVED_CHANNELS, 0U}},
    .compIntrNumber = EDMA_COMPLETION_INT,
    .intrAggEnableAddr = EDMA_AGG_ENABLE,
    .intrAggEnableMask = 0x1FDU,
    .intrAggStatusAddr = EDMA_AGG_STATUS,
    .intrAggClearMask = 0x2U,
}};
EDMA_Object gEdmaObjects[1];
EDMA_Config gEdmaConfig[1] = {{&gEdmaAttrs[0], &gEdmaObjects[0]}};
uint32_t gEdmaConfigNum = 1U;
EDMA_Params gEdmaParams[1] = {{.intrEnable = 1U}};
EDMA_Handle gEdmaHandle[1];

static void Drivers_edmaClose(void)
{
    for (uint32_t i = 0U; i < gEdmaConfigNum; i++) {
        if (gEdmaHandle[i] != NULL) {
            EDMA_close(gEdmaHandle[i]);
            gEdmaHandle[i] = NULL;
        }
    }
}

static void Drivers_edmaOpen(void)
{
    for (uint32_t i = 0U; i < gEdmaConfigNum; i++) {
        gEdmaHandle[i] = NULL;
    }
    for (uint32_t i = 0U; i < gEdmaConfigNum; i++) {
        gEdmaHandle[i] = EDMA_open(i, &gEdmaParams[i]);
        if (gEdmaHandle[i] == NULL) {
            DebugP_logError("EDMA open failed for instance %d !!!\r\n", (int)i);
            Drivers_edmaClose();
            break;
        }
    }
}
#define CONFIG_INIT_EDMA() EDMA_init()
#define CONFIG_DEINIT_EDMA() EDMA_deinit()
#define CONFIG_OPEN_EDMA() Drivers_edmaOpen()
#define CONFIG_CLOSE_EDMA() Drivers_edmaClose()
#endif

/* ------------------------------------------------------------------- HWA */
#if CONFIG_HWA
HWA_Attrs gHwaAttrs[1] = {{
    .instanceNum = 0U,
    .ctrlBaseAddr = 0x55010000U,
    .paramBaseAddr = 0x55014000U,
    .ramBaseAddr = 0x55018000U,
    .dssBaseAddr = 0U,
    .numHwaParamSets = 32U,
    .intNumParamSet = 67U,
    .intNumDone = 66U,
    .numDmaChannels = 16U,
    .accelMemBaseAddr = 0x55000000U,
    .accelMemSize = 65536U,
    .isConcurrentAccessAllowed = true,
    .isCompressionEnginePresent = true,
}};
HWA_Object gHwaObject[1];
HWA_Object *gHwaObjectPtr[1] = {NULL}; /* set by HWA_open */
uint32_t gHwaConfigNum = 1U;
#define CONFIG_INIT_HWA() HWA_init()
#define CONFIG_DEINIT_HWA() HWA_deinit()
#endif

/* ---------------------------------------------------------------- system */
#define CONFIG_CALL_INIT(name) CONFIG_INIT_##name();
#define CONFIG_CALL_DEINIT(name) CONFIG_DEINIT_##name();
#define CONFIG_CALL_OPEN(name) CONFIG_OPEN_##name();
#define CONFIG_CALL_CLOSE(name) CONFIG_CLOSE_##name();

/* The top power, reset and clock manager's LDO clock register. */
#define CLK_CTRL_REG1_LDO_CLKTOP (0x5A040520U)
#define LDO_CLKTOP_FIELD_MASK (0x0000E000U)
#define LDO_CLKTOP_FIELD_ONE (0x00002000U)

void System_init(void)
{
    Dpl_init();
    PowerClock_init();
    /* The LDO clock field: cleared, then 1, both from the one value read. */
    const uint32_t ldo = HW_RD_REG32_RAW(CLK_CTRL_REG1_LDO_CLKTOP);
    HW_WR_REG32_RAW(CLK_CTRL_REG1_LDO_CLKTOP, ldo & ~LDO_CLKTOP_FIELD_MASK);
    HW_WR_REG32_RAW(CLK_CTRL_REG1_LDO_CLKTOP, (ldo & ~LDO_CLKTOP_FIELD_MASK) | LDO_CLKTOP_FIELD_ONE);
    Pinmux_init();
    CONFIG_SYSTEM_INITS(CONFIG_CALL_INIT)
}

void System_deinit(void)
{
    CONFIG_SYSTEM_DEINITS(CONFIG_CALL_DEINIT)
    PowerClock_deinit();
    Dpl_deinit();
}

/* Closing runs the open list backwards. */
#define CONFIG_REVERSE_CLOSE(name) CONFIG_ORDER_##name,
enum ConfigOpenOrder { CONFIG_DRIVERS_OPEN(CONFIG_REVERSE_CLOSE) CONFIG_OPEN_COUNT };

void Drivers_open(void) { CONFIG_DRIVERS_OPEN(CONFIG_CALL_OPEN) }

void Drivers_close(void)
{
    /* In the reverse order of opening: EDMA, opened first, is closed last. */
    for (int32_t step = (int32_t)CONFIG_OPEN_COUNT - 1; step >= 0; step--) {
#define CONFIG_CLOSE_IF(name)         \
    if (step == (int32_t)CONFIG_ORDER_##name) { \
        CONFIG_CALL_CLOSE(name)       \
    }
        CONFIG_DRIVERS_OPEN(CONFIG_CLOSE_IF)
#undef CONFIG_CLOSE_IF
    }
}

int32_t Board_driversOpen(void) { return SystemP_SUCCESS; }

void Board_driversClose(void) {}
