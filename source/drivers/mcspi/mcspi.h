/*
 * McSPI driver: the device's multi-channel SPI controllers (two instances,
 * four channels each) as bus controller or peripheral, one transaction at a
 * time per instance, in polled, interrupt or DMA mode; completion blocking on
 * a semaphore with a timeout or through a user callback. The DMA mode hands
 * each transfer to a backend chosen through a function table (the EDMA one:
 * gMcspiDmaEdmaFxns).
 */
#ifndef DRIVERS_MCSPI_H_
#define DRIVERS_MCSPI_H_

#include <stdint.h>

#include <drivers/edma/edma.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MCSPI_MAX_NUM_CHANNELS (4U)

/* Operating modes (MCSPI_Attrs.operMode). */
#define MCSPI_OPER_MODE_POLLED (0U)
#define MCSPI_OPER_MODE_INTERRUPT (1U)
#define MCSPI_OPER_MODE_DMA (2U)

/* Completion modes (MCSPI_OpenParams.transferMode). */
#define MCSPI_TRANSFER_MODE_BLOCKING (0U)
#define MCSPI_TRANSFER_MODE_CALLBACK (1U)

/* Controller or peripheral (MCSPI_OpenParams.msMode). */
#define MCSPI_MS_MODE_CONTROLLER (0U)
#define MCSPI_MS_MODE_PERIPHERAL (1U)

/* Channel transfer modes (MCSPI_ChConfig.trMode). */
#define MCSPI_TR_MODE_TX_RX (0U)
#define MCSPI_TR_MODE_RX_ONLY (1U)
#define MCSPI_TR_MODE_TX_ONLY (2U)

/* Transaction status values. */
#define MCSPI_TRANSFER_COMPLETED (0U)
#define MCSPI_TRANSFER_STARTED (1U)
#define MCSPI_TRANSFER_CANCELLED (2U) /* instance busy; peripheral overflow or underflow */
#define MCSPI_TRANSFER_INVALID (3U)
#define MCSPI_TRANSFER_TIMEOUT (5U)

/* The most words one transfer can move where the hardware counts them: the
 * controller's word count (polled and interrupt modes) and the DMA mode's
 * 16-bit parameter-set count. */
#define MCSPI_MAX_WORD_COUNT (0xFFFFU)

/* "None" or "any" in the DMA channel record. */
#define MCSPI_DMA_NONE (0xFFFFU)

/* Register offsets from an instance's base (n = channel 0..3). */
#define MCSPI_SYSCONFIG (0x110U)
#define MCSPI_SYSSTATUS (0x114U)
#define MCSPI_IRQSTATUS (0x118U)
#define MCSPI_IRQENABLE (0x11CU)
#define MCSPI_SYST (0x124U)
#define MCSPI_MODULCTRL (0x128U)
#define MCSPI_CHCONF(n) (0x12CU + (0x14U * (n)))
#define MCSPI_CHSTAT(n) (0x130U + (0x14U * (n)))
#define MCSPI_CHCTRL(n) (0x134U + (0x14U * (n)))
#define MCSPI_TX(n) (0x138U + (0x14U * (n)))
#define MCSPI_RX(n) (0x13CU + (0x14U * (n)))
#define MCSPI_XFERLEVEL (0x17CU)

/* Register bits. */
#define MCSPI_SYSCONFIG_SOFTRESET (1U << 1)
#define MCSPI_SYSCONFIG_AFTER_RESET (0x308U)
#define MCSPI_SYSSTATUS_RESETDONE (1U << 0)
#define MCSPI_IRQ_TX_EMPTY(n) (1U << (4U * (n)))
#define MCSPI_IRQ_TX_UNDERFLOW(n) (1U << ((4U * (n)) + 1U))
#define MCSPI_IRQ_RX_FULL(n) (1U << ((4U * (n)) + 2U))
#define MCSPI_IRQ_RX0_OVERFLOW (1U << 3)
#define MCSPI_IRQ_EOW (1U << 17)
#define MCSPI_IRQ_ALL (0x3777FU)
#define MCSPI_SYST_SSB (1U << 11)
#define MCSPI_MODULCTRL_SINGLE (1U << 0)
#define MCSPI_MODULCTRL_PIN34 (1U << 1)
#define MCSPI_MODULCTRL_MS (1U << 2)
#define MCSPI_MODULCTRL_INITDLY_SHIFT (4U)
#define MCSPI_CHCONF_PHA_POL_MASK (0x3U)
#define MCSPI_CHCONF_CLKD_SHIFT (2U)
#define MCSPI_CHCONF_CLKD_MASK (0xFU << 2)
#define MCSPI_CHCONF_EPOL (1U << 6)
#define MCSPI_CHCONF_WL_SHIFT (7U)
#define MCSPI_CHCONF_WL_MASK (0x1FU << 7)
#define MCSPI_CHCONF_TRM_SHIFT (12U)
#define MCSPI_CHCONF_TRM_MASK (0x3U << 12)
#define MCSPI_CHCONF_DMAW (1U << 14)
#define MCSPI_CHCONF_DMAR (1U << 15)
#define MCSPI_CHCONF_DPE0 (1U << 16)
#define MCSPI_CHCONF_DPE1 (1U << 17)
#define MCSPI_CHCONF_IS (1U << 18)
#define MCSPI_CHCONF_FORCE (1U << 20)
#define MCSPI_CHCONF_SPIENSLV_SHIFT (21U)
#define MCSPI_CHCONF_SPIENSLV_MASK (0x3U << 21)
#define MCSPI_CHCONF_SBE (1U << 23)
#define MCSPI_CHCONF_SBPOL (1U << 24)
#define MCSPI_CHCONF_TCS_SHIFT (25U)
#define MCSPI_CHCONF_TCS_MASK (0x3U << 25)
#define MCSPI_CHCONF_FFEW (1U << 27)
#define MCSPI_CHCONF_FFER (1U << 28)
#define MCSPI_CHCONF_CLKG (1U << 29)
#define MCSPI_CHSTAT_EOT (1U << 2)
#define MCSPI_CHSTAT_TXFFE (1U << 3)
#define MCSPI_CHCTRL_EN (1U << 0)
#define MCSPI_CHCTRL_EXTCLK_SHIFT (8U)
#define MCSPI_CHCTRL_EXTCLK_MASK (0xFFU << 8)

/* Internal loopback: bit 28 of the application control module's SPI
 * configuration registers (instance at 0x53F7F400: SPIA, the other: SPIB). */
#define MCSPI_APPSS_SPIA_CFG (0x56060088U)
#define MCSPI_APPSS_SPIB_CFG (0x5606008CU)
#define MCSPI_APPSS_SPI_CFG_LOOPBACK (1U << 28)
#define MCSPI_INSTANCE_A_BASE (0x53F7F400U)

typedef struct MCSPI_Config_s *MCSPI_Handle;
typedef struct MCSPI_Transaction_s MCSPI_Transaction;
typedef void (*MCSPI_CallbackFxn)(MCSPI_Handle handle, MCSPI_Transaction *transaction);

typedef struct {
    uint32_t baseAddr;
    uint32_t inputClkFreq;
    uint32_t intrNum;
    uint32_t operMode;
    uint8_t intrPriority;
    uint32_t chMode; /* 1: single channel, the driver drives the chip select */
    uint32_t pinMode;
    uint32_t initDelay;
} MCSPI_Attrs;

typedef struct {
    uint32_t transferMode;
    uint32_t transferTimeout;
    MCSPI_CallbackFxn transferCallbackFxn;
    uint32_t loopback;
    uint32_t msMode;
    int32_t mcspiDmaIndex;
} MCSPI_OpenParams;

typedef struct {
    uint32_t chNum;
    uint32_t frameFormat;
    uint32_t bitRate;
    uint32_t csPolarity;
    uint32_t trMode;
    uint32_t inputSelect;
    uint32_t dpe0;
    uint32_t dpe1;
    uint32_t slvCsSelect;
    uint32_t startBitEnable;
    uint32_t startBitPolarity;
    uint32_t csIdleTime;
    uint32_t defaultTxData;
} MCSPI_ChConfig;

struct MCSPI_Transaction_s {
    uint32_t channel;
    uint32_t csDisable;
    uint32_t dataSize;
    uint32_t count;
    void *txBuf;
    void *rxBuf;
    void *args;
    uint32_t status;
};

/* EDMA resources of one SPI channel. */
typedef struct {
    uint32_t edmaTccRx;
    uint32_t edmaTccTx;
    uint32_t edmaRxChId;
    uint32_t edmaTxChId;
    uint32_t edmaRxParam;
    uint32_t edmaTxParam;
    uint32_t edmaRegionId;
    uint32_t edmaBaseAddr;
    Edma_IntrObject edmaIntrObjRx;
    Edma_IntrObject edmaIntrObjTx;
    uint32_t isOpen;
} MCSPI_DmaChConfig;

typedef struct {
    MCSPI_ChConfig chCfg;
    uint32_t isOpen;
    uint32_t csDisable;
    uint32_t csEnable;
    const uint8_t *curTxBufPtr;
    uint8_t *curRxBufPtr;
    uint32_t curTxWords;
    uint32_t curRxWords;
    uint8_t bufWidthShift;
    uint32_t dataWidthBitMask;
    uint32_t txFifoTrigLvl;
    uint32_t rxFifoTrigLvl;
    uint32_t effTxFifoDepth;
    uint32_t effRxFifoDepth;
    uint32_t intrMask;
    MCSPI_DmaChConfig dmaChCfg;
} MCSPI_ChObject;

typedef struct MCSPI_DmaConfig_s MCSPI_DmaConfig;
typedef MCSPI_DmaConfig *MCSPI_DmaHandle;

typedef struct {
    MCSPI_Handle handle;
    MCSPI_OpenParams openPrms;
    uint32_t baseAddr;
    MCSPI_ChObject chObj[MCSPI_MAX_NUM_CHANNELS];
    uint32_t isOpen;
    SemaphoreP_Object *transferSem;
    SemaphoreP_Object transferSemObj;
    HwiP_Object *hwiHandle;
    HwiP_Object hwiObj;
    MCSPI_Transaction *currTransaction;
    MCSPI_DmaHandle mcspiDmaHandle;
} MCSPI_Object;

typedef struct MCSPI_Config_s {
    const MCSPI_Attrs *attrs;
    MCSPI_Object *object;
} MCSPI_Config;

typedef struct {
    SemaphoreP_Object *lock;
    SemaphoreP_Object lockObj;
} MCSPI_DriverObject;

/* DMA backend table. */
typedef int32_t (*MCSPI_dmaOpenFxn)(void *args);
typedef int32_t (*MCSPI_dmaCloseFxn)(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg);
typedef int32_t (*MCSPI_dmaChInitFxn)(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg,
                                      const MCSPI_DmaChConfig *dmaChCfg);
typedef int32_t (*MCSPI_dmaTransferControllerFxn)(MCSPI_Object *obj, MCSPI_ChObject *chObj,
                                                  const MCSPI_Attrs *attrs, MCSPI_Transaction *transaction);
typedef int32_t (*MCSPI_dmaStopFxn)(MCSPI_Object *obj, const MCSPI_Attrs *attrs, MCSPI_ChObject *chObj,
                                    uint32_t chNum);

typedef struct {
    MCSPI_dmaOpenFxn dmaOpenFxn;
    MCSPI_dmaCloseFxn dmaCloseFxn;
    MCSPI_dmaChInitFxn dmaChInitFxn;
    MCSPI_dmaTransferControllerFxn dmaTransferControllerFxn;
    MCSPI_dmaStopFxn dmaStopFxn;
} MCSPI_DmaFxns;

struct MCSPI_DmaConfig_s {
    const MCSPI_DmaFxns *fxns;
    void *mcspiDmaArgs;
};

/* Argument of the EDMA backend. */
typedef struct {
    EDMA_Handle drvHandle;
} McspiDma_EdmaArgs;

/* The program's generated configuration. */
extern MCSPI_Config gMcspiConfig[];
extern uint32_t gMcspiConfigNum;
extern MCSPI_DmaConfig gMcspiDmaConfig[];
extern uint32_t gMcspiDmaConfigNum;
extern MCSPI_DriverObject gMcspiDrvObj;
extern const MCSPI_DmaFxns gMcspiDmaEdmaFxns;

int32_t MCSPI_init(void);
void MCSPI_deinit(void);
void MCSPI_OpenParams_init(MCSPI_OpenParams *openPrms);
void MCSPI_Transaction_init(MCSPI_Transaction *trans);
MCSPI_Handle MCSPI_open(uint32_t index, const MCSPI_OpenParams *openPrms);
void MCSPI_close(MCSPI_Handle handle);
int32_t MCSPI_chConfig(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg);
int32_t MCSPI_transfer(MCSPI_Handle handle, MCSPI_Transaction *transaction);
void MCSPI_controllerIsr(void *args);
void MCSPI_peripheralIsr(void *args);

/* Driver side of the DMA backend. */
void MCSPI_DmaChConfig_init(MCSPI_DmaChConfig *dmaChCfg);
MCSPI_DmaHandle MCSPI_dmaOpen(int32_t index);
int32_t MCSPI_dmaChConfig(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg, const MCSPI_DmaChConfig *dmaChCfg);
int32_t MCSPI_dmaChInit(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg, const MCSPI_DmaChConfig *dmaChCfg);
int32_t MCSPI_dmaClose(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg);
int32_t MCSPI_dmaTransfer(MCSPI_Object *obj, MCSPI_ChObject *chObj, const MCSPI_Attrs *attrs,
                          MCSPI_Transaction *transaction);
/* Stops a DMA transfer through the backend's stop function (-1 without one). */
int32_t MCSPI_dmaStop(MCSPI_Object *obj, const MCSPI_Attrs *attrs, MCSPI_ChObject *chObj, uint32_t chNum);
/* Stops a channel after a non-DMA transfer or a timed-out wait (driver-internal, shared with the backend). */
void MCSPI_stopChannel(MCSPI_Object *obj, MCSPI_ChObject *chObj, uint32_t chNum);

/* EDMA backend. */
int32_t MCSPI_edmaOpen(void *args);
int32_t MCSPI_edmaClose(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg);
int32_t MCSPI_edmaChInit(MCSPI_Handle handle, const MCSPI_ChConfig *chCfg, const MCSPI_DmaChConfig *dmaChCfg);
int32_t MCSPI_edmaTransfer(MCSPI_Object *obj, MCSPI_ChObject *chObj, const MCSPI_Attrs *attrs,
                           MCSPI_Transaction *transaction);
int32_t MCSPI_edmaStop(MCSPI_Object *obj, const MCSPI_Attrs *attrs, MCSPI_ChObject *chObj, uint32_t chNum);
void MCSPI_edmaIsrRx(Edma_IntrHandle intrHandle, void *args);
void MCSPI_edmaIsrTx(Edma_IntrHandle intrHandle, void *args);

#ifdef __cplusplus
}
#endif

#endif /* DRIVERS_MCSPI_H_ */
