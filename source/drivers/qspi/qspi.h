/*
 * QSPI driver: the device's QSPI controller and the one serial NOR flash on
 * it. Single command frames (an opcode, an optional address and data words)
 * go through the configuration port; bulk reads go through the memory-mapped
 * window, copied by the CPU or, with DMA enabled, by one EDMA channel. Waits
 * for the controller are busy waits without a time limit.
 */
#ifndef DRIVERS_QSPI_H_
#define DRIVERS_QSPI_H_

#include <stdint.h>

#include <drivers/edma/edma.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Receive lines of memory-mapped reads (QSPI_Attrs.rxLines, QSPI_setRxLines). */
#define QSPI_RX_LINES_SINGLE (0U)
#define QSPI_RX_LINES_DUAL (1U)
#define QSPI_RX_LINES_QUAD (2U)

/* "No address phase" in a command frame. */
#define QSPI_CMD_INVALID_ADDR (0xFFFFFFFFU)
/* "None" or "any" EDMA resource. */
#define QSPI_EDMA_NONE (0xFFFFU)
/* Transaction status written on a failed memory-mapped read. */
#define QSPI_TRANSFER_FAILED (3U)
/* Largest EDMA array of a memory-mapped DMA read. */
#define QSPI_EDMA_CHUNK (0x7C00U)
/* Most words in one command frame (the frame-length field is 12 bits). */
#define QSPI_MAX_FRAME_WORDS (4096U)

/* Controller registers. */
typedef struct {
    volatile uint32_t PID;                       /* 0x00 */
    volatile uint32_t RESERVED0[3];
    volatile uint32_t SYSCONFIG;                 /* 0x10 */
    volatile uint32_t RESERVED1[3];
    volatile uint32_t INTR_STATUS_RAW_SET;       /* 0x20 */
    volatile uint32_t INTR_STATUS_ENABLED_CLEAR; /* 0x24 */
    volatile uint32_t INTR_ENABLE_SET;           /* 0x28 */
    volatile uint32_t INTR_ENABLE_CLEAR;         /* 0x2C */
    volatile uint32_t INTC_EOI;                  /* 0x30 */
    volatile uint32_t RESERVED2[3];
    volatile uint32_t SPI_CLOCK_CNTRL;           /* 0x40 */
    volatile uint32_t SPI_DC;                    /* 0x44 */
    volatile uint32_t SPI_CMD;                   /* 0x48 */
    volatile uint32_t SPI_STATUS;                /* 0x4C */
    volatile uint32_t SPI_DATA;                  /* 0x50 */
    volatile uint32_t SPI_SETUP0;                /* 0x54 */
    volatile uint32_t SPI_SETUP1;                /* 0x58 */
    volatile uint32_t SPI_SETUP2;                /* 0x5C */
    volatile uint32_t SPI_SETUP3;                /* 0x60 */
    volatile uint32_t SPI_SWITCH;                /* 0x64 */
    volatile uint32_t SPI_DATA1;                 /* 0x68 */
    volatile uint32_t SPI_DATA2;                 /* 0x6C */
    volatile uint32_t SPI_DATA3;                 /* 0x70 */
} RGL_app_cfg_qspiRegs;

typedef struct {
    uint32_t baseAddr;       /* controller registers */
    uint32_t memMapBaseAddr; /* start of the memory-mapped window */
    uint32_t inputClkFreq;   /* Hz */
    uint32_t baudRateDiv;    /* clock divider (16 bits used) */
    uint32_t chipSelect;     /* 0..3 */
    uint32_t csPol;          /* chip-select polarity bit */
    uint32_t frmFmt;         /* SPI mode 0..3: bit 0 clock phase, bit 1 clock polarity */
    uint32_t dataDelay;      /* 2 bits */
    uint32_t rxLines;        /* QSPI_RX_LINES_* of memory-mapped reads */
    uint32_t wrdLen;         /* bits per data word of command frames (8, 16 or 32) */
    uint32_t intrNum;
    uint32_t intrEnable;     /* 1: register an interrupt routine */
    uint32_t intrPriority;
    uint32_t dmaEnable;      /* 1: memory-mapped reads by EDMA */
} QSPI_Attrs;

typedef struct {
    uint32_t edmaInst; /* EDMA instance index (EDMA_getHandle) */
} QSPI_Params;

typedef struct {
    uint32_t edmaTcc;
    uint32_t edmaChId;
    uint32_t edmaParam;
    uint32_t edmaRegionId;
    uint32_t edmaBaseAddr;
    uint32_t isIntEnabled;
    Edma_IntrObject edmaIntrObj;
    SemaphoreP_Object gEdmaTransferDoneSem;
} QSPI_EdmaParams;

typedef struct {
    uint32_t count;       /* bytes */
    void *buf;
    uint32_t addrOffset;  /* flash offset */
    uint32_t status;
    uint32_t transferTimeout;
} QSPI_Transaction;

typedef struct {
    uint32_t cmd;          /* 8-bit opcode */
    uint32_t cmdAddr;      /* QSPI_CMD_INVALID_ADDR: no address phase */
    uint32_t numAddrBytes;
    void *rxDataBuf;
    uint32_t rxDataLen;    /* bytes */
} QSPI_ReadCmdParams;

typedef struct {
    uint32_t cmd;
    uint32_t cmdAddr;
    uint32_t numAddrBytes;
    const void *txDataBuf;
    uint32_t txDataLen;
} QSPI_WriteCmdParams;

/* One phase of a command frame. */
typedef struct {
    int32_t count;      /* words */
    void *buf;
    uint32_t wlen;      /* bits per word */
    uint32_t cmdRegVal; /* SPI_CMD value of this phase */
} QSPI_ConfigAccess;

typedef struct QSPI_Config_s *QSPI_Handle;

typedef struct {
    QSPI_Handle handle;
    uint32_t transferMode;
    uint32_t rxLines;
    uint32_t readCmd;
    uint32_t writeCmd;
    uint32_t frmLength;
    uint32_t numAddrBytes;
    uint32_t numDummyBits;
    QSPI_EdmaParams qspiEdmaParams;
    EDMA_Handle qspiEdmaHandle;
    uint32_t isOpen;
    SemaphoreP_Object lockObj;
    SemaphoreP_Object transferSemObj;
    HwiP_Object hwiObj;
    QSPI_Transaction *transaction;
} QSPI_Object;

typedef struct QSPI_Config_s {
    const QSPI_Attrs *attrs;
    QSPI_Object *object;
} QSPI_Config;

typedef struct {
    SemaphoreP_Object openLock;
    SemaphoreP_Object *lockObj; /* non-null once the driver mutex exists */
} QSPI_DrvObj;

/* The program's generated configuration. */
extern QSPI_Config gQspiConfig[];
extern uint32_t gQspiConfigNum;

void QSPI_init(void);
void QSPI_deinit(void);
QSPI_Handle QSPI_open(uint32_t index, const QSPI_Params *params);
void QSPI_close(QSPI_Handle handle);
QSPI_Handle QSPI_getHandle(uint32_t index);

int32_t QSPI_readCmd(QSPI_Handle handle, QSPI_ReadCmdParams *rdParams);
int32_t QSPI_writeCmd(QSPI_Handle handle, QSPI_WriteCmdParams *wrParams);
int32_t QSPI_readMemMapMode(QSPI_Handle handle, QSPI_Transaction *trans);
int32_t QSPI_writeConfigMode(QSPI_Handle handle, QSPI_Transaction *trans);

int32_t QSPI_setReadCmd(QSPI_Handle handle, uint32_t readCmd);
int32_t QSPI_setWriteCmd(QSPI_Handle handle, uint32_t writeCmd);
int32_t QSPI_setAddressByteCount(QSPI_Handle handle, uint32_t count);
int32_t QSPI_setDummyBitCount(QSPI_Handle handle, uint32_t count);
int32_t QSPI_setRxLines(QSPI_Handle handle, uint32_t rxLines);

void QSPI_readCmdParams_init(QSPI_ReadCmdParams *rdParams);
void QSPI_writeCmdParams_init(QSPI_WriteCmdParams *wrParams);
void QSPI_transaction_init(QSPI_Transaction *trans);
void QSPI_EdmaParams_init(QSPI_EdmaParams *edmaParams);

#ifdef __cplusplus
}
#endif

#endif /* DRIVERS_QSPI_H_ */
