/*
 * CAN FD low-level driver: a caller-owned driver object and message objects
 * over the controller's dedicated TX and RX buffers, the line-0 interrupt
 * demultiplexed into hooks, and EDMA runs of frames. It makes no
 * porting-layer calls; the program registers CANFD_lld_int0Isr itself.
 */
#ifndef CANFD_LLD_H_
#define CANFD_LLD_H_

#include <stdint.h>

#include <drivers/canfd/mcan.h>
#include <drivers/edma/edma.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CANFDLLD_STATUS_SUCCESS (0)
#define CANFDLLD_STATUS_FAILED (-1)
#define CANFDLLD_STATUS_INVALID_ARG (-3)
#define CANFDLLD_STATUS_PENDING (-4)
#define CANFDLLD_STATUS_NO_SLOT (-6)

#define CANFDLLD_MAX_MSG_OBJECTS (64U)
#define CANFDLLD_MAX_TX_BUFFERS (32U)
#define CANFDLLD_MAX_RX_BUFFERS (32U)
#define CANFDLLD_DMA_SLOTS (3U)
/* Interrupt flags the driver enables on line 0: RX FIFO 0 new message and
 * message lost, RX FIFO 1 new message and message lost, transmission
 * completed and cancellation finished, dedicated RX buffer, bus-off,
 * protocol errors in the arbitration and data phases. */
#define CANFDLLD_INTR_MASK (0x1A080699U)

/* Completion types of the DMA callbacks. */
#define CANFDLLD_DMA_MORE_FRAMES (1U)
#define CANFDLLD_DMA_RUN_COMPLETE (2U)

typedef uint8_t CANFDLLD_DriverState;
#define CANFDLLD_DriverState_UNINIT ((CANFDLLD_DriverState)0)
#define CANFDLLD_DriverState_STARTED ((CANFDLLD_DriverState)1)
#define CANFDLLD_DriverState_STOPPED ((CANFDLLD_DriverState)2)
#define CANFDLLD_DriverState_SLEEP ((CANFDLLD_DriverState)3)

typedef uint8_t CANFDLLD_Reason;
#define CANFDLLD_Reason_RX ((CANFDLLD_Reason)1)
#define CANFDLLD_Reason_TX_COMPLETION ((CANFDLLD_Reason)2)
#define CANFDLLD_Reason_TX_CANCELED ((CANFDLLD_Reason)3)
#define CANFDLLD_Reason_ECC_ERROR ((CANFDLLD_Reason)4)
#define CANFDLLD_Reason_BUSOFF ((CANFDLLD_Reason)5)
#define CANFDLLD_Reason_PROTOCOL_ERR_DATA_PHASE ((CANFDLLD_Reason)6)
#define CANFDLLD_Reason_PROTOCOL_ERR_ARB_PHASE ((CANFDLLD_Reason)7)
/* A frame bound for a full RX FIFO 0 or 1 was lost (error hook). */
#define CANFDLLD_Reason_RX_FIFO0_MSG_LOST ((CANFDLLD_Reason)8)
#define CANFDLLD_Reason_RX_FIFO1_MSG_LOST ((CANFDLLD_Reason)9)

typedef uint8_t CANFDLLD_Option;
#define CANFDLLD_Option_MCAN_ERROR_COUNTER ((CANFDLLD_Option)0)
#define CANFDLLD_Option_MCAN_PROTOCOL_STATUS ((CANFDLLD_Option)1)
#define CANFDLLD_Option_MCAN_MSG_OBJECT_STATS ((CANFDLLD_Option)2)
#define CANFDLLD_Option_MCAN_MODE ((CANFDLLD_Option)3)
#define CANFDLLD_Option_MCAN_LOOPBACK ((CANFDLLD_Option)4)
#define CANFDLLD_Option_MCAN_POWER_DOWN ((CANFDLLD_Option)5)

typedef uint8_t CANFDLLD_Direction;
#define CANFDLLD_Direction_RX ((CANFDLLD_Direction)0)
#define CANFDLLD_Direction_TX ((CANFDLLD_Direction)1)

typedef uint8_t CANFDLLD_MCANXidType;
#define CANFDLLD_MCANXidType_11_BIT ((CANFDLLD_MCANXidType)0)
#define CANFDLLD_MCANXidType_29_BIT ((CANFDLLD_MCANXidType)1)

typedef uint8_t CANFDLLD_MCANFrameType;
#define CANFDLLD_MCANFrameType_CLASSIC ((CANFDLLD_MCANFrameType)0)
#define CANFDLLD_MCANFrameType_FD ((CANFDLLD_MCANFrameType)1)

typedef uint8_t CANFDLLD_MCANLoopBackMode;
#define CANFDLLD_MCANLoopBackMode_INTERNAL ((CANFDLLD_MCANLoopBackMode)0)
#define CANFDLLD_MCANLoopBackMode_EXTERNAL ((CANFDLLD_MCANLoopBackMode)1)

typedef uint8_t CANFDLLD_MCANTimeOutSelect;
#define CANFDLLD_MCANTimeOutSelect_CONT ((CANFDLLD_MCANTimeOutSelect)0)
#define CANFDLLD_MCANTimeOutSelect_TX_EVENT_FIFO ((CANFDLLD_MCANTimeOutSelect)1)
#define CANFDLLD_MCANTimeOutSelect_RX_FIFO0 ((CANFDLLD_MCANTimeOutSelect)2)
#define CANFDLLD_MCANTimeOutSelect_RX_FIFO1 ((CANFDLLD_MCANTimeOutSelect)3)

typedef uint8_t CANFDLLD_MCANElemSize_t;
#define CANFDLLD_MCANElemSize_8BYTES ((CANFDLLD_MCANElemSize_t)0)
#define CANFDLLD_MCANElemSize_12BYTES ((CANFDLLD_MCANElemSize_t)1)
#define CANFDLLD_MCANElemSize_16BYTES ((CANFDLLD_MCANElemSize_t)2)
#define CANFDLLD_MCANElemSize_20BYTES ((CANFDLLD_MCANElemSize_t)3)
#define CANFDLLD_MCANElemSize_24BYTES ((CANFDLLD_MCANElemSize_t)4)
#define CANFDLLD_MCANElemSize_32BYTES ((CANFDLLD_MCANElemSize_t)5)
#define CANFDLLD_MCANElemSize_48BYTES ((CANFDLLD_MCANElemSize_t)6)
#define CANFDLLD_MCANElemSize_64BYTES ((CANFDLLD_MCANElemSize_t)7)

typedef uint8_t CANFDLLD_MCANECCErrType_t;
#define CANFDLLD_MCANECCErrType_SEC ((CANFDLLD_MCANECCErrType_t)0)
#define CANFDLLD_MCANECCErrType_DED ((CANFDLLD_MCANECCErrType_t)1)

typedef struct {
    uint32_t tdcf;
    uint32_t tdco;
} CANFDLLD_MCANTdcConfig;

typedef struct {
    uint32_t rrfe;
    uint32_t rrfs;
    uint32_t anfe;
    uint32_t anfs;
} CANFDLLD_MCANGlobalFiltConfig;

typedef struct {
    uint32_t lss;
    uint32_t lse;
    uint32_t txBufNum;
    uint32_t txFIFOSize;
    uint32_t txBufMode;
    uint32_t txEventFIFOSize;
    uint32_t txEventFIFOWaterMark;
    uint32_t rxFIFO0size;
    uint32_t rxFIFO0waterMark;
    uint32_t rxFIFO0OpMode;
    uint32_t rxFIFO1size;
    uint32_t rxFIFO1waterMark;
    uint32_t rxFIFO1OpMode;
} CANFDLLD_MCANMsgRAMCfgParams;

typedef struct {
    uint32_t enable;
    uint32_t enableChk;
    uint32_t enableRdModWr;
} CANFDLLD_MCANECCConfigParams;

typedef struct {
    uint32_t fdMode;
    uint32_t brsEnable;
    uint32_t txpEnable;
    uint32_t efbi;
    uint32_t pxhddisable;
    uint32_t darEnable;
    uint32_t wkupReqEnable;
    uint32_t autoWkupEnable;
    uint32_t emulationEnable;
    uint32_t emulationFAck;
    uint32_t clkStopFAck;
    uint32_t wdcPreload;
    uint32_t tdcEnable;
    CANFDLLD_MCANTdcConfig tdcConfig;
    uint32_t monEnable;
    uint32_t asmEnable;
    uint32_t tsPrescalar;
    uint32_t tsSelect;
    CANFDLLD_MCANTimeOutSelect timeoutSelect;
    uint32_t timeoutPreload;
    uint32_t timeoutCntEnable;
    CANFDLLD_MCANGlobalFiltConfig filterConfig;
    CANFDLLD_MCANMsgRAMCfgParams msgRAMConfig;
    CANFDLLD_MCANECCConfigParams eccConfig;
    uint32_t errInterruptEnable;
    uint32_t dataInterruptEnable;
} CANFDLLD_MCANInitParams;

typedef struct {
    uint32_t nomBrp;
    uint32_t nomPropSeg;
    uint32_t nomPseg1;
    uint32_t nomPseg2;
    uint32_t nomSjw;
    uint32_t dataBrp;
    uint32_t dataPropSeg;
    uint32_t dataPseg1;
    uint32_t dataPseg2;
    uint32_t dataSjw;
} CANFDLLD_MCANBitTimingParams;

typedef struct {
    CANFDLLD_Option type;
    int32_t length;
    void *value;
} CANFDLLD_OptionTLV;

typedef struct {
    uint32_t enable;
    CANFDLLD_MCANLoopBackMode mode;
} CANFDLLD_MCANLoopbackCfgParams;

typedef struct {
    uint32_t secErr;
    uint32_t dedErr;
    uint32_t row;
    uint32_t bit1;
    uint32_t bit2;
} CANFDLLD_MCANECCErrStatus;

typedef struct {
    uint32_t lastErrCode;
    uint32_t act;
    uint32_t errPassive;
    uint32_t warningStatus;
    uint32_t busOffStatus;
    uint32_t dlec;
    uint32_t resi;
    uint32_t rbrs;
    uint32_t rfdf;
    uint32_t pxe;
    uint32_t tdcv;
} CANFDLLD_MCANProtocolStatus;

typedef struct {
    union {
        CANFDLLD_MCANECCErrStatus eccErrStatus;
        CANFDLLD_MCANProtocolStatus protocolStatus;
    } u;
} CANFDLLD_ErrStatusResp;

typedef struct {
    uint32_t transErrLogCnt;
    uint32_t recErrCnt;
    uint32_t rpStatus;
    uint32_t canErrLogCnt;
} CANFDLLD_MCANErrCntStatus;

struct CANFDLLD_MessageObject_s;
typedef struct CANFDLLD_MessageObject_s *CANFDLLD_MsgObjHandle;

typedef struct {
    CANFDLLD_MsgObjHandle handle;
    CANFDLLD_Direction direction;
    uint32_t startMsgIdentifier;
    uint32_t endMsgIdentifier;
    uint32_t interruptsRxed;
    uint32_t messageProcessed;
} CANFDLLD_MCANMsgObjectStats;

/* EDMA resources of the DMA slots: caller-owned, referenced by the driver. */
typedef struct {
    uint32_t edmaRegionId;
    uint32_t edmaBaseAddr;
    uint32_t isOpen;
    uint32_t edmaRxChAlloc;
    uint32_t edmaRxChId[CANFDLLD_DMA_SLOTS];
    uint32_t edmaRxTcc[CANFDLLD_DMA_SLOTS];
    uint32_t edmaRxParam[CANFDLLD_DMA_SLOTS];
    Edma_IntrObject edmaIntrObjRx[CANFDLLD_DMA_SLOTS];
    uint32_t edmaTxChAlloc;
    uint32_t edmaTxChId[CANFDLLD_DMA_SLOTS];
    uint32_t edmaTxTcc[CANFDLLD_DMA_SLOTS];
    uint32_t edmaTxParam[CANFDLLD_DMA_SLOTS];
    Edma_IntrObject edmaIntrObjTx[CANFDLLD_DMA_SLOTS];
} CANFDLLD_EdmaChConfig;

typedef void *CANFDLLD_DmaHandle;
typedef CANFDLLD_EdmaChConfig *CANFDLLD_DmaChConfig;

typedef struct {
    uint32_t dataLengthPerMsg;
    uint32_t numMsgs;
    const uint8_t *data;
    uint32_t currentMsgNum;
} CANFDLLD_DmaMsgConfig;

struct CANFDLLD_Object_s;
typedef struct CANFDLLD_Object_s *CANFDLLD_Handle;

typedef struct CANFDLLD_MessageObject_s {
    uint32_t startMsgId;
    uint32_t endMsgId;
    struct CANFDLLD_Object_s *ptrCanFdObj;
    CANFDLLD_Direction direction;
    CANFDLLD_MCANXidType msgIdType;
    uint32_t messageObjNum;
    uint32_t txElement;
    uint32_t rxElement;
    MCAN_MemType memType;
    uint32_t interruptsRxed;
    uint32_t messageProcessed;
    uint32_t enableDmaMode;
    uint32_t dmaEventNo;
    CANFDLLD_DmaMsgConfig dmaMsgConfig;
} CANFDLLD_MessageObject;

typedef struct CANFDLLD_Object_s {
    uint32_t regBaseAddress;
    CANFDLLD_DriverState state;
    CANFDLLD_MCANInitParams initParams;
    uint8_t mcanDataSize[16];
    CANFDLLD_MessageObject *msgObjectHandle[CANFDLLD_MAX_MSG_OBJECTS];
    CANFDLLD_MessageObject *txMapping[CANFDLLD_MAX_TX_BUFFERS];
    CANFDLLD_MessageObject *rxMapping[CANFDLLD_MAX_RX_BUFFERS];
    uint32_t errStatusInterrupts;
    uint32_t interrupts;
    uint32_t eccInterrupts;
    uint32_t busOffInterrupts;
    uint32_t protoDataErrInterrupts;
    uint32_t protoArbErrInterrupts;
    uint8_t txStatus[CANFDLLD_MAX_TX_BUFFERS];
    uint32_t useFifoNum;
    MCAN_RxBufElement rxBuffElem;
    CANFDLLD_DmaHandle canfdDmaHandle;
    CANFDLLD_DmaChConfig canfdDmaChCfg;
    void *args;
} CANFDLLD_Object;

int32_t CANFD_lld_init(CANFDLLD_Handle handle);
int32_t CANFD_lld_deInit(CANFDLLD_Handle handle);
/* Bit timing, message objects and options need a driver object that
 * CANFD_lld_init has brought up: on one still UNINIT they return
 * CANFDLLD_STATUS_INVALID_ARG and touch nothing. */
int32_t CANFD_lld_configBitTime(CANFDLLD_Handle handle, const CANFDLLD_MCANBitTimingParams *bitTimeParams);
/* An RX object takes the lowest free dedicated RX buffer and the filter of
 * the same index in the list of its identifier kind; when that index lies
 * beyond the configured list (lss for 11-bit, lse for 29-bit objects) the
 * object could never receive and is refused with CANFDLLD_STATUS_NO_SLOT. */
int32_t CANFD_lld_createMsgObject(CANFDLLD_Handle handle, CANFDLLD_MsgObjHandle msgObj);
/* Deleting an RX object disables its filter and drops a frame of its still
 * in the buffer, so that the next object on that buffer (of either
 * identifier kind) receives only its own frames. Deleting a TX object gives
 * its frame up: a transmission request still pending is cancelled (a frame
 * on the bus ends its attempt first, and the delete waits for that), and the
 * report the frame was due is dropped, so that the next object on that
 * buffer hears only of its own frames. When the request is still pending
 * after the longest attempt a frame can make, the object is released all
 * the same and SystemP_FAILED (-1) is returned: the old frame may then still
 * leave, unreported. */
int32_t CANFD_lld_deleteMsgObject(CANFDLLD_MsgObjHandle msgObj);
int32_t CANFD_lld_setOptions(CANFDLLD_Handle handle, const CANFDLLD_OptionTLV *optionTLV);
void CANFD_lld_int0Isr(void *args);

/* Hooks: weak, empty; a program may define them (interrupt context). */
void CANFD_lld_dataAppCallBack(CANFDLLD_MsgObjHandle msgObj, CANFDLLD_Reason reason);
void CANFD_lld_errStatusAppCallBack(CANFDLLD_Handle handle, CANFDLLD_Reason reason, CANFDLLD_ErrStatusResp *errStatusResp);

/* EDMA transfers. */
int32_t CANFD_lld_dmaOpen(CANFDLLD_Handle handle, CANFDLLD_DmaChConfig dmaChCfg);
int32_t CANFD_lld_createDmaTxMsgObject(CANFDLLD_Object *ptrCanFdObj, CANFDLLD_MessageObject *ptrCanMsgObj);
int32_t CANFD_lld_createDmaRxMsgObject(CANFDLLD_Object *ptrCanFdObj, CANFDLLD_MessageObject *ptrCanMsgObj);
int32_t CANFD_lld_deleteDmaTxMsgObject(CANFDLLD_Object *ptrCanFdObj, CANFDLLD_MessageObject *ptrCanMsgObj);
int32_t CANFD_lld_deleteDmaRxMsgObject(CANFDLLD_Object *ptrCanFdObj, CANFDLLD_MessageObject *ptrCanMsgObj);
/* DMA runs need an initialised driver with an open EDMA record
 * (CANFDLLD_STATUS_INVALID_ARG otherwise). A TX run holds at most 65536
 * frames, an RX run at most 65535 (the EDMA parameter set's 16-bit count):
 * longer runs are refused with CANFDLLD_STATUS_INVALID_ARG. */
int32_t CANFD_lld_writeDma(CANFDLLD_MsgObjHandle handle, uint32_t id, CANFDLLD_MCANFrameType frameType,
                           uint32_t dataLengthPerMsg, uint32_t numMsgs, const uint8_t *data);
int32_t CANFD_lld_writeDmaTriggerNext(CANFDLLD_MsgObjHandle handle);
int32_t CANFD_lld_readDmaConfig(CANFDLLD_MsgObjHandle handle, uint8_t *data, uint32_t numDmaRxBuf);
uint32_t CANFD_lld_getFilterEventConfig(uint32_t slot);
int32_t CANFD_lld_configureDmaTx(CANFDLLD_Object *ptrCanFdObj, CANFDLLD_MessageObject *ptrCanMsgObj,
                                 uint32_t dataLengthPerMsg, uint32_t numMsgs, const uint8_t *data);
int32_t CANFD_lld_configureDmaRx(CANFDLLD_Object *ptrCanFdObj, CANFDLLD_MessageObject *ptrCanMsgObj,
                                 uint32_t dataLengthPerMsg, uint32_t numMsgs, const uint8_t *data);
void CANFD_lld_dmaTxCallBack(CANFDLLD_MessageObject *ptrCanMsgObj);
void CANFD_edmaIsrRx(Edma_IntrHandle intrHandle, void *args);

/* Defined by the program: per frame of a DMA run, in interrupt context. */
void CANFD_dmaTxCompletionCallback(CANFDLLD_MsgObjHandle msgObj, void *data, uint32_t completionType);
void CANFD_dmaRxCompletionCallback(CANFDLLD_MsgObjHandle msgObj, void *data, uint32_t completionType);

/* The driver's instance of the register layer. */
int32_t MCAN_lld_init(uint32_t baseAddr, const MCAN_InitParams *initParams);
int32_t MCAN_lld_config(uint32_t baseAddr, const MCAN_ConfigParams *configParams);
int32_t MCAN_lld_setBitTime(uint32_t baseAddr, const MCAN_BitTimingParams *configParams);
void MCAN_lld_setOpMode(uint32_t baseAddr, uint32_t mode);
uint32_t MCAN_lld_getOpMode(uint32_t baseAddr);
uint32_t MCAN_lld_isMemInitDone(uint32_t baseAddr);
int32_t MCAN_lld_msgRAMConfig(uint32_t baseAddr, const MCAN_MsgRAMConfigParams *msgRAMConfigParams);
void MCAN_lld_lpbkModeEnable(uint32_t baseAddr, uint32_t lpbkMode, uint32_t enable);
void MCAN_lld_enableIntr(uint32_t baseAddr, uint32_t intrMask, uint32_t enable);
void MCAN_lld_selectIntrLine(uint32_t baseAddr, uint32_t intrMask, uint32_t lineNum);
void MCAN_lld_enableIntrLine(uint32_t baseAddr, uint32_t lineNum, uint32_t enable);
uint32_t MCAN_lld_getIntrStatus(uint32_t baseAddr);
void MCAN_lld_clearIntrStatus(uint32_t baseAddr, uint32_t intrMask);
void MCAN_lld_getNewDataStatus(uint32_t baseAddr, MCAN_RxNewDataStatus *newDataStatus);
void MCAN_lld_clearNewDataStatus(uint32_t baseAddr, const MCAN_RxNewDataStatus *newDataStatus);
int32_t MCAN_lld_txBufAddReq(uint32_t baseAddr, uint32_t bufNum);
int32_t MCAN_lld_txBufTransIntrEnable(uint32_t baseAddr, uint32_t bufNum, uint32_t enable);
uint32_t MCAN_lld_getTxBufTransmissionStatus(uint32_t baseAddr);
void MCAN_lld_readMsgRam(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, uint32_t fifoNum,
                         MCAN_RxBufElement *elem);
void MCAN_lld_writeMsgRam(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, const MCAN_TxBufElement *elem);
uint32_t MCAN_lld_getReadMsgElemAddress(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, uint32_t fifoNum);
uint32_t MCAN_lld_getWriteMsgElemAddress(uint32_t baseAddr, uint32_t memType, uint32_t bufNum);
void MCAN_lld_addStdMsgIDFilter(uint32_t baseAddr, uint32_t filtNum, const MCAN_StdMsgIDFilterElement *elem);
void MCAN_lld_addExtMsgIDFilter(uint32_t baseAddr, uint32_t filtNum, const MCAN_ExtMsgIDFilterElement *elem);
void MCAN_lld_getRxFIFOStatus(uint32_t baseAddr, MCAN_RxFIFOStatus *fifoStatus);
int32_t MCAN_lld_writeRxFIFOAck(uint32_t baseAddr, uint32_t fifoNum, uint32_t idx);
int32_t MCAN_lld_txBufCancellationIntrEnable(uint32_t baseAddr, uint32_t bufNum, uint32_t enable);
uint32_t MCAN_lld_getTxBufReqPend(uint32_t baseAddr);
uint32_t MCAN_lld_txBufCancellationStatus(uint32_t baseAddr);
void MCAN_lld_addClockStopRequest(uint32_t baseAddr, uint32_t enable);
uint32_t MCAN_lld_getClkStopAck(uint32_t baseAddr);
void MCAN_lld_eccConfig(uint32_t baseAddr, const MCAN_ECCConfigParams *eccConfig);
void MCAN_lld_eccEnableIntr(uint32_t baseAddr, uint32_t errType, uint32_t enable);
void MCAN_lld_reset(uint32_t baseAddr);
uint32_t MCAN_lld_isInReset(uint32_t baseAddr);

#ifdef __cplusplus
}
#endif

#endif /* CANFD_LLD_H_ */
