/*
 * Datapath EDMA channel building: the channels the processing units use to
 * move data between system memory and the accelerator's local memory without
 * the CPU. A channel is built from a unit's channel description: an A- or
 * AB-synchronised three-dimensional transfer with completion interrupts and
 * chaining, written into the channel's parameter set and into a shadow set
 * linked to itself, so that the channel re-arms after every completion.
 * Signature channels write the accelerator's DMA trigger register so that the
 * parameter sets waiting on a trigger source start.
 *
 * Every channel is put on event queue 0. Addresses in the transfer records
 * are bus addresses.
 */
#ifndef DATAPATH_DPEDMA_H_
#define DATAPATH_DPEDMA_H_

#include <stdbool.h>
#include <stdint.h>

#include <drivers/edma/edma.h>
#include <drivers/hwa/hwa.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DPEDMA_ERRNO_BASE (-30600)
#define DPEDMA_EINVAL (DPEDMA_ERRNO_BASE - 1)             /* NULL description, geometry or handle */
#define DPEDMA_EDMA_BASE_ADDR (DPEDMA_ERRNO_BASE - 2)     /* instance not open, or trigger refused */
#define DPEDMA_EDMA_TRIGGER_FAIL (DPEDMA_ERRNO_BASE - 3)  /* trigger refused by DPEDMA_updateAddressAndTrigger */

/* A channel and its shadow parameter set. */
typedef struct DPEDMA_ChanCfg_t {
    uint32_t channel;
    uint32_t paramId;      /* used by DPEDMA_configSyncA only */
    uint16_t channelShadow;
    uint32_t shadowPramId; /* used by DPEDMA_configSyncA only */
    uint32_t eventQueue;   /* not used: every channel is on queue 0 */
    uint32_t tcc;          /* not used */
} DPEDMA_ChanCfg;

/* Chaining on completion: chainingChan is also the completion code. */
typedef struct DPEDMA_ChainingCfg_t {
    uint8_t chainingChan;
    bool isIntermediateChainingEnabled;
    bool isFinalChainingEnabled;
} DPEDMA_ChainingCfg;

typedef struct DPEDMA_syncACfg_t {
    uint32_t srcAddress;
    uint32_t destAddress;
    uint16_t aCount;
    uint16_t bCount;
    uint16_t cCount;
    int16_t srcBIdx;
    int16_t dstBIdx;
    int16_t srcCIdx;
    int16_t dstCIdx;
} DPEDMA_syncACfg;

typedef DPEDMA_syncACfg DPEDMA_syncABCfg;

/* A channel with two shadow sets (ping and pong). */
typedef struct DPEDMA_2LinkChanCfg_t {
    uint8_t channel;
    uint16_t channelShadow[2];
    uint8_t eventQueue;
} DPEDMA_2LinkChanCfg;

/* A channel with three shadow sets. */
typedef struct DPEDMA_3LinkChanCfg_t {
    uint32_t channel;
    uint32_t paramId;
    uint32_t ShadowPramId[3];
    uint32_t eventQueue;
    uint32_t tcc;
} DPEDMA_3LinkChanCfg;

int32_t DPEDMA_configSyncAB(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                            DPEDMA_syncABCfg *syncABCfg, bool isEventTriggered,
                            bool isIntermediateTransferCompletionEnabled, bool isTransferCompletionEnabled,
                            Edma_EventCallback transferCompletionCallbackFxn, void *transferCompletionCallbackFxnArg,
                            Edma_IntrObject *intrObj);

/* As DPEDMA_configSyncAB; transferType 1 is AB-synchronised, any other value A-synchronised. */
int32_t DPEDMA_configSyncTransfer(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                                  DPEDMA_syncABCfg *syncABCfg, bool isEventTriggered,
                                  bool isIntermediateTransferCompletionEnabled, bool isTransferCompletionEnabled,
                                  Edma_EventCallback transferCompletionCallbackFxn,
                                  void *transferCompletionCallbackFxnArg, Edma_IntrObject *intrObj,
                                  uint8_t transferType);

/* One A-synchronised frame: cCnt 1, bCntReload = bCount. */
int32_t DPEDMA_configSyncA_singleFrame(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                                       DPEDMA_syncACfg *syncACfg, bool isEventTriggered,
                                       bool isIntermediateTransferCompletionEnabled, bool isTransferCompletionEnabled,
                                       Edma_EventCallback transferCompletionCallbackFxn,
                                       void *transferCompletionCallbackFxnArg, Edma_IntrObject *intrObj);

/* A-synchronised, into the already-allocated sets paramId and shadowPramId. */
int32_t DPEDMA_configSyncA(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, DPEDMA_ChainingCfg *chainingCfg,
                           DPEDMA_syncACfg *syncACfg, bool isEventTriggered,
                           bool isIntermediateTransferCompletionEnabled, bool isTransferCompletionEnabled,
                           Edma_EventCallback transferCompletionCallbackFxn, void *transferCompletionCallbackFxnArg,
                           Edma_IntrObject *intrObj);

int32_t DPEDMA_setup_shadow_link(EDMA_Handle handle, uint8_t paramId, uint16_t shadowParamId,
                                 EDMACCPaRAMEntry *config);
int32_t DPEDMA_configDummyChannel(EDMA_Handle handle, uint32_t chType, uint32_t *dmaCh, uint32_t *tcc,
                                  uint32_t *param);
int32_t DPEDMA_updateAddressAndTrigger(EDMA_Handle handle, uint32_t srcAddress, uint32_t destAddress,
                                       uint8_t paramId, uint8_t triggerEnabled);
int32_t DPEDMA_setBcntAcnt(EDMA_Handle handle, uint32_t chanId, uint32_t BcntAcnt);
int32_t DPEDMA_setSourceAddress(EDMA_Handle handle, uint32_t chanId, uint32_t addressVal);
int32_t DPEDMA_setDestinationAddress(EDMA_Handle handle, uint32_t chanId, uint32_t addressVal);
int32_t DPEDMA_startTransfer(EDMA_Handle handle, uint32_t chanId);
int32_t DPEDMA_edmaStartTransferManualTrigger(EDMA_Handle handle, uint32_t channel);
void DPEDMA_allocateEDMAChannel(EDMA_Handle handle, uint32_t *dmaCh, uint32_t *tcc, uint32_t *param);
void DPEDMA_freeEDMAChannel(EDMA_Handle handle, uint32_t *dmaCh, uint32_t *tcc, uint32_t *param,
                            uint32_t *shadowParam);
int32_t DPEDMA_linkParamSets(EDMA_Handle handle, uint16_t fromParamId, uint16_t toParamId);
uint32_t DPEDMA_local2Global(uint32_t address);

/* Signature channels: copy the signature of one trigger source (or of two,
 * alternately) into the accelerator's DMA trigger register. */
int32_t DPEDMAHWA_configOneHotSignature(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, HWA_Handle hwaHandle,
                                        uint8_t dmaTriggerSource, bool isEventTriggered);
int32_t DPEDMAHWA_configTwoHotSignature(EDMA_Handle handle, DPEDMA_ChanCfg *chanCfg, HWA_Handle hwaHandle,
                                        uint8_t dmaTriggerSource1, uint8_t dmaTriggerSource2,
                                        bool isEventTriggered);

/* An input transfer into the accelerator's memory, started by the caller
 * (not event-triggered, no completion interrupt), that chains after every
 * block and at its end to a one-hot signature channel for dmaTriggerSource.
 * Returns the input channel's result; only when that is 0 is the signature
 * channel configured, its result stored in *signatureStatus. */
int32_t DPEDMAHWA_configInputWithSignature(EDMA_Handle handle, DPEDMA_ChanCfg *inCfg, DPEDMA_ChanCfg *signatureCfg,
                                           DPEDMA_syncABCfg *syncABCfg, HWA_Handle hwaHandle,
                                           uint8_t dmaTriggerSource, int32_t *signatureStatus);

#ifdef __cplusplus
}
#endif

#endif /* DATAPATH_DPEDMA_H_ */
