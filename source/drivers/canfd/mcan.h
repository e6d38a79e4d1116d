/*
 * CAN FD register layer: the controller's registers (operating modes, CAN FD
 * operation, bit timing, counters, global filter, interrupts, status,
 * loopback) and its message RAM (section layout, element addresses and the
 * formats of transmit, receive and filter elements).
 *
 * Every operation takes the controller's message-RAM base, MCAN_BASE_ADDR;
 * the registers lie in a window derived from it. With any other base an
 * operation touches nothing: reads give 0 and status results are -1.
 */
#ifndef MCAN_H_
#define MCAN_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The register window and every register of an operation are reached from this value, so an
   operation must be given this base and not a register's address. */
#define MCAN_BASE_ADDR (0x53020000U)       /* message RAM */
/* 4352 words are 17408 (0x4400) bytes, so message RAM runs from 0x53020000 up to 0x53024400; the
   section starts and element counts set in MCAN_MsgRAMConfigParams lie within this span. */
#define MCAN_MSG_RAM_WORDS (4352U)
/* With the base above, the register window starts at 0x53020000 + 0x00F5F800 = 0x53F7F800. */
#define MCAN_WINDOW_OFFSET (0x00F5F800)     /* register window = base + this */
/* A fixed address 0x400 bytes above that register window (0x53F7F800 + 0x400); unlike the window,
   it is not written as an offset from the base. */
#define MCAN_ECC_REGION_ADDR (0x53F7FC00U)

/* Memory types of element addresses. */
#define MCAN_MEM_TYPE_BUF (0U)
/* Element lookups take BUF with a buffer number or FIFO with an element of a FIFO; only the read
   lookup also names which FIFO. */
#define MCAN_MEM_TYPE_FIFO (1U)
/* Names the memory-type values, though the element functions below take a plain uint32_t for them. */
typedef uint32_t MCAN_MemType;

/* The values MCAN_setOpMode takes and MCAN_getOpMode returns. */
#define MCAN_OPERATION_MODE_NORMAL (0U)
#define MCAN_OPERATION_MODE_SW_INIT (1U)

/* Values of MCAN_lpbkModeEnable's lpbkMode; its enable argument switches the chosen loopback on or
   off. */
#define MCAN_LPBK_MODE_INTERNAL (0U)
#define MCAN_LPBK_MODE_EXTERNAL (1U)

/* Sources are routed to a line with MCAN_selectIntrLine, and the line itself is switched with
   MCAN_enableIntrLine, apart from the per-source mask of MCAN_enableIntr. */
#define MCAN_INTR_LINE_NUM_0 (0U)
#define MCAN_INTR_LINE_NUM_1 (1U)

/* Interrupt flags. */
#define MCAN_INTR_SRC_RX_FIFO0_NEW_MSG (0x00000001U)
/* Each flag is a single bit, so flags can be ORed into the intrMask arguments and tested against
   MCAN_getIntrStatus; FIFO 0 has a lost-message flag here, FIFO 1 only its new-message flag. */
#define MCAN_INTR_SRC_RX_FIFO0_MSG_LOST (0x00000008U)
#define MCAN_INTR_SRC_RX_FIFO1_NEW_MSG (0x00000010U)
#define MCAN_INTR_SRC_TRANS_COMPLETE (0x00000200U)
#define MCAN_INTR_SRC_TRANS_CANCEL_FINISH (0x00000400U)
#define MCAN_INTR_SRC_DEDICATED_RX_BUFF_MSG (0x00080000U)
#define MCAN_INTR_SRC_BUS_OFF_STATUS (0x02000000U)
#define MCAN_INTR_SRC_PROTOCOL_ERR_ARB (0x08000000U)
#define MCAN_INTR_SRC_PROTOCOL_ERR_DATA (0x10000000U)
#define MCAN_INTR_SRC_RES_ADDR_ACCESS (0x20000000U)
/* Bits 0 to 29, thirty sources; the named flags are a subset, the highest being bit 29. */
#define MCAN_INTR_MASK_ALL (0x3FFFFFFFU)

/* Element size code 7: 64 data bytes, 18 words. */
#define MCAN_ELEM_SIZE_64BYTES (7U)
/* A CAN FD frame carries at most 64 data bytes, the size of the data array in both element
   structures. */
#define MCAN_MAX_PAYLOAD_BYTES (64U)

/* Both offsets are signed, so either may be negative. */
typedef struct {
    int32_t mcanSsOffset;
    int32_t mcanCfgOffset;
} MCAN_OffsetAddr;

typedef struct {
    uint32_t tdcf;
    uint32_t tdco;
} MCAN_TDCConfig;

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
    MCAN_TDCConfig tdcConfig;
    uint32_t tdcEnable;
} MCAN_InitParams;

typedef struct {
    uint32_t rrfe;
    uint32_t rrfs;
    uint32_t anfe;
    uint32_t anfs;
} MCAN_GlobalFiltConfig;

typedef struct {
    uint32_t monEnable;
    uint32_t asmEnable;
    uint32_t tsPrescalar;
    uint32_t tsSelect;
    uint32_t timeoutSelect;
    uint32_t timeoutPreload;
    uint32_t timeoutCntEnable;
    MCAN_GlobalFiltConfig filterConfig;
} MCAN_ConfigParams;

/* The nominal set times the arbitration phase and the data set the CAN FD data phase when the bit
   rate is switched; MCAN_setBitTime takes both in one structure. */
typedef struct {
    uint32_t nomRatePrescalar;
    uint32_t nomTimeSeg1;
    uint32_t nomTimeSeg2;
    uint32_t nomSynchJumpWidth;
    uint32_t dataRatePrescalar;
    uint32_t dataTimeSeg1;
    uint32_t dataTimeSeg2;
    uint32_t dataSynchJumpWidth;
} MCAN_BitTimingParams;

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
} MCAN_ProtocolStatus;

typedef struct {
    uint32_t transErrLogCnt;
    uint32_t recErrCnt;
    uint32_t rpStatus;
    uint32_t canErrLogCnt;
} MCAN_ErrCntStatus;

typedef struct {
    uint32_t statusLow;
    uint32_t statusHigh;
} MCAN_RxNewDataStatus;

typedef struct {
    uint32_t enable;
    uint32_t enableChk;
    uint32_t enableRdModWr;
} MCAN_ECCConfigParams;

typedef struct {
    uint32_t lss;
    uint32_t lse;
    uint32_t txBufCnt;
    uint32_t txFIFOCnt;
    uint32_t txBufMode;
    uint32_t txEventFIFOCnt;
    uint32_t rxFIFO0Cnt;
    uint32_t rxFIFO0OpMode;
    uint32_t rxFIFO1Cnt;
    uint32_t rxFIFO1OpMode;
    uint32_t rxBufElemSize;
    uint32_t rxFIFO0ElemSize;
    uint32_t rxFIFO1ElemSize;
    uint32_t txEventFIFOWaterMark;
    uint32_t rxFIFO0WaterMark;
    uint32_t rxFIFO1WaterMark;
    uint32_t flssa;
    uint32_t flesa;
    uint32_t txStartAddr;
    uint32_t txBufElemSize;
    uint32_t txEventFIFOStartAddr;
    uint32_t rxFIFO0StartAddr;
    uint32_t rxFIFO1StartAddr;
    uint32_t rxBufStartAddr;
} MCAN_MsgRAMConfigParams;

/* id holds an 11-bit or a 29-bit identifier as xtd selects; dlc is the 4-bit CAN length code,
   which under CAN FD stands for up to 64 bytes, e.g. 15 for 64. */
typedef struct {
    uint32_t id;
    uint32_t rtr;
    uint32_t xtd;
    uint32_t esi;
    uint32_t dlc;
    uint32_t brs;
    uint32_t fdf;
    uint32_t efc;
    uint32_t mm;
    uint8_t data[MCAN_MAX_PAYLOAD_BYTES];
} MCAN_TxBufElement;

typedef struct {
    uint32_t id;
    uint32_t rtr;
    uint32_t xtd;
    uint32_t esi;
    uint32_t rxts;
    uint32_t dlc;
    uint32_t brs;
    uint32_t fdf;
    uint32_t fidx;
    uint32_t anmf;
    uint8_t data[MCAN_MAX_PAYLOAD_BYTES];
} MCAN_RxBufElement;

typedef struct {
    uint32_t sfid2;
    uint32_t sfid1;
    uint32_t sfec;
    uint32_t sft;
} MCAN_StdMsgIDFilterElement;

typedef struct {
    uint32_t efid1;
    uint32_t efec;
    uint32_t efid2;
    uint32_t eft;
} MCAN_ExtMsgIDFilterElement;

/* The call that fills this takes no FIFO argument, so num, the one field that is not a level,
   index or flag, tells which FIFO is meant. */
typedef struct {
    uint32_t num;
    uint32_t fillLvl;
    uint32_t getIdx;
    uint32_t putIdx;
    uint32_t fifoFull;
    uint32_t msgLost;
} MCAN_RxFIFOStatus;

/* Element words by element size code; data bytes by DLC. */
extern const uint32_t gMsgObjSize[8];
/* Indexed by the 4-bit DLC, hence 16 entries; gMsgObjSize has 8 because the element size code is 3
   bits. */
extern const uint32_t gDataSize[16];
extern const MCAN_BitTimingParams gMcanBitTimingDefaultParams;

const MCAN_OffsetAddr *MCAN_getOffsetAddr(uint32_t baseAddr);
uint32_t MCAN_SsAddr(uint32_t baseAddr);
uint32_t MCAN_CfgAddr(uint32_t baseAddr);
uint32_t MCAN_getECCRegionAddr(uint32_t baseAddr);

void MCAN_initOperModeParams(MCAN_InitParams *initParams);
void MCAN_initGlobalFilterConfigParams(MCAN_ConfigParams *configParams);
void MCAN_initSetBitTimeParams(MCAN_BitTimingParams *bitTimes);
void MCAN_initMsgRamConfigParams(MCAN_MsgRAMConfigParams *msgRAMConfigParams);
void MCAN_initTxBufElement(MCAN_TxBufElement *txBufElement);

uint32_t MCAN_isMemInitDone(uint32_t baseAddr);
void MCAN_setOpMode(uint32_t baseAddr, uint32_t mode);
uint32_t MCAN_getOpMode(uint32_t baseAddr);
/* Unlock before and lock after changing registers that are write-protected. */
void MCAN_writeProtectedRegAccessUnlock(uint32_t baseAddr);
void MCAN_writeProtectedRegAccessLock(uint32_t baseAddr);
int32_t MCAN_init(uint32_t baseAddr, const MCAN_InitParams *initParams);
int32_t MCAN_config(uint32_t baseAddr, const MCAN_ConfigParams *configParams);
int32_t MCAN_setBitTime(uint32_t baseAddr, const MCAN_BitTimingParams *configParams);
int32_t MCAN_setExtIDAndMask(uint32_t baseAddr, uint32_t idMask);
void MCAN_lpbkModeEnable(uint32_t baseAddr, uint32_t lpbkMode, uint32_t enable);
void MCAN_enableIntr(uint32_t baseAddr, uint32_t intrMask, uint32_t enable);
void MCAN_selectIntrLine(uint32_t baseAddr, uint32_t intrMask, uint32_t lineNum);
void MCAN_enableIntrLine(uint32_t baseAddr, uint32_t lineNum, uint32_t enable);
uint32_t MCAN_getIntrStatus(uint32_t baseAddr);
void MCAN_clearIntrStatus(uint32_t baseAddr, uint32_t intrMask);
void MCAN_getNewDataStatus(uint32_t baseAddr, MCAN_RxNewDataStatus *newDataStatus);
/* Takes the structure as const; it names the flags to clear in the same two-word form that
   MCAN_getNewDataStatus fills. */
void MCAN_clearNewDataStatus(uint32_t baseAddr, const MCAN_RxNewDataStatus *newDataStatus);
int32_t MCAN_txBufAddReq(uint32_t baseAddr, uint32_t bufNum);
int32_t MCAN_txBufTransIntrEnable(uint32_t baseAddr, uint32_t bufNum, uint32_t enable);
uint32_t MCAN_getTxBufTransmissionStatus(uint32_t baseAddr);
void MCAN_getErrCounters(uint32_t baseAddr, MCAN_ErrCntStatus *errCounter);
void MCAN_getProtocolStatus(uint32_t baseAddr, MCAN_ProtocolStatus *protStatus);

/* Takes the structure by non-const pointer, so it may write into it, whereas MCAN_msgRAMConfig
   only reads the same structure; a caller can run this first and pass the result on. */
int32_t MCAN_calcMsgRamParamsStartAddr(MCAN_MsgRAMConfigParams *msgRAMConfigParams);
int32_t MCAN_msgRAMConfig(uint32_t baseAddr, const MCAN_MsgRAMConfigParams *msgRAMConfigParams);
uint32_t MCAN_getWriteMsgElemAddress(uint32_t baseAddr, uint32_t memType, uint32_t bufNum);
/* Reads may come from a buffer or from either receive FIFO, hence the extra fifoNum that the write
   lookup has no need of. */
uint32_t MCAN_getReadMsgElemAddress(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, uint32_t fifoNum);
void MCAN_writeMsgRam(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, const MCAN_TxBufElement *elem);
void MCAN_readMsgRam(uint32_t baseAddr, uint32_t memType, uint32_t bufNum, uint32_t fifoNum,
                     MCAN_RxBufElement *elem);
void MCAN_addStdMsgIDFilter(uint32_t baseAddr, uint32_t filtNum, const MCAN_StdMsgIDFilterElement *elem);
void MCAN_addExtMsgIDFilter(uint32_t baseAddr, uint32_t filtNum, const MCAN_ExtMsgIDFilterElement *elem);
void MCAN_getRxFIFOStatus(uint32_t baseAddr, MCAN_RxFIFOStatus *fifoStatus);
/* fifoNum picks FIFO 0 or 1 and idx the element being acknowledged. */
int32_t MCAN_writeRxFIFOAck(uint32_t baseAddr, uint32_t fifoNum, uint32_t idx);

#ifdef __cplusplus
}
#endif

#endif /* MCAN_H_ */
