/*
 * EDMA driver.
 *
 * Register layer (EDMA...): stateless functions over the enhanced DMA
 * controller's registers, taking the controller's base address first and,
 * per shadow region, the region number: channel-to-set and channel-to-queue
 * maps, region admission, starting, arming and stopping transfers, reading
 * and clearing completion codes, writing, linking and chaining parameter
 * sets, and the whole-region initialisation and de-initialisation.
 *
 * Instance layer (EDMA_...): each configured instance owns a share of a
 * controller (a shadow region, DMA and QDMA channels, completion codes and
 * parameter sets), hands those out one at a time, and dispatches the
 * completion interrupt to callback records kept in registration order.
 *
 * Channel and code numbers run from 0 to 63; the "High" registers carry
 * numbers 32 to 63 at bit (n - 32). The single-bit writers write an all-zero
 * word to the High register for numbers of 64 and above.
 */
#ifndef EDMA_H_
#define EDMA_H_

#include <stdint.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Controller                                                               */

#ifndef SOC_EDMA_NUM_REGIONS
#define SOC_EDMA_NUM_REGIONS (8U)
#endif

#define EDMA_NUM_DMA_CHANNELS (64U)
#define EDMA_NUM_QDMA_CHANNELS (8U)
#define EDMA_NUM_TCC (64U)
#define EDMA_NUM_PARAMSETS (128U)

/* Channel types (chType). */
#define EDMA_CHANNEL_TYPE_DMA (0U)
#define EDMA_CHANNEL_TYPE_QDMA (1U)

/* Trigger modes (trigMode). */
#define EDMA_TRIG_MODE_MANUAL (0U) /* software set of the channel's event */
#define EDMA_TRIG_MODE_QDMA (1U)   /* trigger on a write to the set */
#define EDMA_TRIG_MODE_EVENT (2U)  /* peripheral or chained event */

/* Global registers (offsets from the base). */
#define EDMA_ChannelParamMap(n) (0x100U + 4U * (n))
#define EDMA_QdmaChannelParamMap(n) (0x200U + 4U * (n))
#define EDMA_ChannelQueueMap(m) (0x240U + 4U * (m))
#define EDMA_QdmaQueueMap (0x260U)
#define EDMA_MissedEventClear (0x308U)
#define EDMA_MissedEventClearHigh (0x30CU)
#define EDMA_QdmaMissedEventClear (0x314U)
#define EDMA_ErrorClear (0x31CU)
#define EDMA_RegionChannelEnable(r) (0x340U + 8U * (r))
#define EDMA_RegionChannelEnableHigh(r) (0x344U + 8U * (r))
#define EDMA_RegionQdmaEnable(r) (0x380U + 4U * (r))
#define EDMA_ParamSet(n) (0x4000U + 32U * (n))

/* Shadow-region registers: offsets from the region block at EDMA_Region(r). */
#define EDMA_Region(r) (0x1000U + 0x200U * (r))
#define EDMA_EventClear (0x08U)
#define EDMA_EventClearHigh (0x0CU)
#define EDMA_EventSet (0x10U)
#define EDMA_EventSetHigh (0x14U)
#define EDMA_EventEnableClear (0x28U)
#define EDMA_EventEnableClearHigh (0x2CU)
#define EDMA_EventEnableSet (0x30U)
#define EDMA_EventEnableSetHigh (0x34U)
#define EDMA_SecondaryEventClear (0x40U)
#define EDMA_SecondaryEventClearHigh (0x44U)
#define EDMA_InterruptEnableClear (0x58U)
#define EDMA_InterruptEnableClearHigh (0x5CU)
#define EDMA_InterruptEnableSet (0x60U)
#define EDMA_InterruptEnableSetHigh (0x64U)
#define EDMA_InterruptPending (0x68U)
#define EDMA_InterruptPendingHigh (0x6CU)
#define EDMA_InterruptClear (0x70U)
#define EDMA_InterruptClearHigh (0x74U)
#define EDMA_InterruptEvaluate (0x78U)
#define EDMA_QdmaEventEnableClear (0x88U)
#define EDMA_QdmaEventEnableSet (0x8CU)
#define EDMA_QdmaSecondaryEventClear (0x94U)

/* Fields of the option word (opt) of a parameter set. */
#define EDMA_OPT_SYNCDIM_MASK (0x00000004U) /* 1: AB-synchronised, 0: A-synchronised */
#define EDMA_OPT_TCC_MASK (0x0003F000U)     /* completion code */
#define EDMA_OPT_TCC_SHIFT (12U)
#define EDMA_OPT_TCINTEN_MASK (0x00100000U)  /* completion code on the final transfer */
#define EDMA_OPT_ITCINTEN_MASK (0x00200000U) /* completion code on every intermediate transfer */
#define EDMA_OPT_TCCHEN_MASK (0x00400000U)   /* chain on the final transfer */
#define EDMA_OPT_ITCCHEN_MASK (0x00800000U)  /* chain on every intermediate transfer */

/* ErrorClear bit of the completion-code error. */
#define EDMA_CCERR_TCCERR_MASK (0x00010000U)

/* Link value meaning "no link". */
#define EDMA_LINK_NONE (0xFFFFU)

/* Parameter set: the controller's 32-byte layout, little-endian. */
typedef struct {
    uint32_t opt;
    uint32_t srcAddr;    /* bus address */
    uint16_t aCnt;       /* bytes per array */
    uint16_t bCnt;       /* arrays per frame */
    uint32_t destAddr;   /* bus address */
    int16_t srcBIdx;     /* source step between arrays */
    int16_t destBIdx;
    uint16_t linkAddr;   /* low 16 bits of the address of the set loaded on completion, 0xFFFF for none */
    uint16_t bCntReload;
    int16_t srcCIdx;     /* source step between frames */
    int16_t destCIdx;
    uint16_t cCnt;       /* frames */
    uint16_t reserved;
} EDMACCPaRAMEntry;

SystemP_STATIC_ASSERT(sizeof(EDMACCPaRAMEntry) == 32U, "EDMACCPaRAMEntry is the controller's 32-byte layout");

/* ------------------------------------------------------------------------ */
/* Instance layer records                                                   */

/* Resource types of EDMA_allocResource and EDMA_freeResource. */
#define EDMA_RESOURCE_TYPE_DMA (0U)   /* DMA channel (64) */
#define EDMA_RESOURCE_TYPE_QDMA (1U)  /* QDMA channel (8) */
#define EDMA_RESOURCE_TYPE_TCC (2U)   /* completion code (64) */
#define EDMA_RESOURCE_TYPE_PARAM (3U) /* parameter set (128) */

/* Value of a resource id that asks for any free resource. */
#define EDMA_RESOURCE_ALLOC_ANY (0xFFFFU)

/* Bit maps: bit n of word n / 32 stands for resource n. */
typedef struct {
    uint32_t dmaCh[2];
    uint32_t qdmaCh;
    uint32_t tcc[2];
    uint32_t paramSet[4];
} EDMA_ResourceObject;

typedef struct {
    uint32_t regionId;
    uint32_t queNum;       /* event queue of all owned channels */
    uint32_t initParamSet; /* 1: zero every owned parameter set at init */
    EDMA_ResourceObject ownResource;
    uint32_t reservedDmaCh[2]; /* DMA channels never handed out by an "any" request */
} EDMA_InitParams;

typedef struct {
    uint32_t baseAddr;
    EDMA_InitParams initPrms;
    uint32_t compIntrNumber;     /* interrupt number of the completion interrupt */
    uint32_t intrAggEnableAddr;  /* aggregator mask register, written with intrAggEnableMask at open */
    uint32_t intrAggEnableMask;
    uint32_t intrAggStatusAddr;  /* aggregator status register, written with intrAggClearMask after each interrupt */
    uint32_t intrAggClearMask;
} EDMA_Attrs;

typedef struct {
    uint32_t intrEnable; /* 1 installs the completion interrupt at open */
} EDMA_Params;

typedef struct Edma_IntrObject_s Edma_IntrObject;
typedef Edma_IntrObject *Edma_IntrHandle;
typedef void (*Edma_EventCallback)(Edma_IntrHandle intrHandle, void *args);

/* Completion callback record: caller-owned, linked while registered. */
struct Edma_IntrObject_s {
    uint32_t tccNum;
    void *appData;
    Edma_EventCallback cbFxn;
    Edma_IntrHandle nextIntr;
    Edma_IntrHandle prevIntr;
};

/* A pointer to the instance's EDMA_Config entry, valid from open to close. */
typedef void *EDMA_Handle;

typedef struct {
    EDMA_Handle handle;
    EDMA_Params openPrms;
    uint32_t isOpen;
    EDMA_ResourceObject allocResource; /* resources handed out */
    HwiP_Object *hwiHandle;            /* non-null while the completion interrupt is installed */
    HwiP_Object hwiObj;
    Edma_IntrHandle firstIntr;         /* head of the callback list */
} EDMA_Object;

typedef struct {
    const EDMA_Attrs *attrs;
    EDMA_Object *object;
} EDMA_Config;

/* The program's generated configuration. */
extern EDMA_Config gEdmaConfig[];
extern uint32_t gEdmaConfigNum;

/* Register written with the aggregator's clear mask after every completion
 * interrupt, after the instance's own status register. */
#define EDMA_INTR_AGG_SHARED_STATUS_ADDR (0x560602F4U)

/* ------------------------------------------------------------------------ */
/* Register layer                                                           */

int32_t EDMAInitialize(uint32_t baseAddr, const EDMA_InitParams *initParam);
int32_t EDMADeinitialize(uint32_t baseAddr, const EDMA_InitParams *initParam);

uint32_t EDMAConfigureChannelRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chType, uint32_t chNum,
                                    uint32_t tccNum, uint32_t paramId, uint32_t evtQNum);
uint32_t EDMAFreeChannelRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chType, uint32_t chNum,
                               uint32_t trigMode, uint32_t tccNum, uint32_t evtQNum);
uint32_t EDMAEnableTransferRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum, uint32_t trigMode);
uint32_t EDMADisableTransferRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum, uint32_t trigMode);

void EDMAEnableChInShadowRegRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chType, uint32_t chNum);
void EDMADisableChInShadowRegRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chType, uint32_t chNum);
void EDMAMapChToEvtQ(uint32_t baseAddr, uint32_t chType, uint32_t chNum, uint32_t evtQNum);
void EDMAUnmapChToEvtQ(uint32_t baseAddr, uint32_t chType, uint32_t chNum);
void EDMAChannelToParamMap(uint32_t baseAddr, uint32_t channel, uint32_t paramSet);
void EDMAMapQdmaChToPaRAM(uint32_t baseAddr, uint32_t chNum, const uint32_t *paRAMId);

void EDMASetEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum);
void EDMAClrEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum);
void EDMAEnableDmaEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum);
void EDMADisableDmaEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum);
void EDMAClrMissEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum);
void EDMAEnableEvtIntrRegion(uint32_t baseAddr, uint32_t regionId, uint32_t tccNum);
void EDMADisableEvtIntrRegion(uint32_t baseAddr, uint32_t regionId, uint32_t tccNum);
void EDMAClrIntrRegion(uint32_t baseAddr, uint32_t regionId, uint32_t tccNum);
void EDMAEnableQdmaEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum);
void EDMADisableQdmaEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum);
void EDMAQdmaClrMissEvtRegion(uint32_t baseAddr, uint32_t regionId, uint32_t chNum);

uint32_t EDMAGetIntrStatusRegion(uint32_t baseAddr, uint32_t regionId);
uint32_t EDMAIntrStatusHighGetRegion(uint32_t baseAddr, uint32_t regionId);
uint32_t EDMAReadIntrStatusRegion(uint32_t baseAddr, uint32_t regionId, uint32_t tccNum);
void EDMAClrCCErr(uint32_t baseAddr, uint32_t flags);

void EDMACCPaRAMEntry_init(EDMACCPaRAMEntry *paramEntry);
void EDMASetPaRAM(uint32_t baseAddr, uint32_t paRAMId, const EDMACCPaRAMEntry *newPaRAM);
void EDMADmaSetPaRAMEntry(uint32_t baseAddr, uint32_t paRAMId, uint32_t paRAMEntry, uint32_t newPaRAMEntryVal);
void EDMALinkChannel(uint32_t baseAddr, uint32_t paRAMId1, uint32_t paRAMId2);
void EDMAChainChannel(uint32_t baseAddr, uint32_t chId1, uint32_t chId2, uint32_t chainOptions);

/* ------------------------------------------------------------------------ */
/* Instance layer                                                           */

void EDMA_init(void);
void EDMA_deinit(void);
EDMA_Handle EDMA_open(uint32_t index, const EDMA_Params *prms);
void EDMA_close(EDMA_Handle handle);
EDMA_Handle EDMA_getHandle(uint32_t index);
uint32_t EDMA_getBaseAddr(EDMA_Handle handle);
uint32_t EDMA_getRegionId(EDMA_Handle handle);
uint32_t EDMA_isInterruptEnabled(EDMA_Handle handle);

int32_t EDMA_allocResource(EDMA_Handle handle, uint32_t resType, uint32_t *resId);
int32_t EDMA_freeResource(EDMA_Handle handle, uint32_t resType, uint32_t *resId);
int32_t EDMA_allocDmaChannel(EDMA_Handle handle, uint32_t *dmaCh);
int32_t EDMA_allocTcc(EDMA_Handle handle, uint32_t *tcc);
int32_t EDMA_allocParam(EDMA_Handle handle, uint32_t *param);
int32_t EDMA_freeDmaChannel(EDMA_Handle handle, uint32_t *dmaCh);
int32_t EDMA_freeTcc(EDMA_Handle handle, uint32_t *tcc);
int32_t EDMA_freeParam(EDMA_Handle handle, uint32_t *param);

int32_t EDMA_registerIntr(EDMA_Handle handle, Edma_IntrHandle intrObj);
int32_t EDMA_unregisterIntr(EDMA_Handle handle, Edma_IntrHandle intrObj);
void EDMA_transferCompletionMasterIsrFxn(void *args);

#ifdef __cplusplus
}
#endif

#endif /* EDMA_H_ */
