/*
 * UART driver: the device's serial communication interfaces as byte-stream
 * ports, in polled, interrupt or DMA mode, each transfer blocking on a
 * semaphore with a timeout or completing through a user callback.
 */
#ifndef DRIVERS_UART_H_
#define DRIVERS_UART_H_

#include <stdint.h>

#include <drivers/edma/edma.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Completion modes. */
#define UART_TRANSFER_BLOCKING (0U)
#define UART_TRANSFER_CALLBACK (1U)

/* Transfer modes (2 is not supported and refused). */
#define UART_XFER_MODE_POLLED (0U)
#define UART_XFER_MODE_INTERRUPT (1U)
#define UART_XFER_MODE_DMA (3U)

/* Transaction status codes. */
#define UART_XFER_STATUS_OK (0U)
#define UART_XFER_STATUS_TIMEOUT (1U)
#define UART_XFER_STATUS_ERR_FLAG26 (3U) /* framing error */
#define UART_XFER_STATUS_ERR_FLAG24 (4U) /* parity error */
#define UART_XFER_STATUS_ERR_FLAG25 (5U) /* overrun error */
#define UART_XFER_STATUS_BUSY (9U)
#define UART_XFER_STATUS_ZERO_COUNT (10U)

/** Largest count one DMA transfer can move (a 16-bit array count). */
#define UART_DMA_MAX_COUNT (65535U)

/** The register block of one instance (32-bit registers). */
typedef struct {
    volatile uint32_t SCIGCR0;        /* 0x00 global control 0 */
    volatile uint32_t SCIGCR1;        /* 0x04 global control 1 */
    volatile uint32_t RESERVED0;      /* 0x08 */
    volatile uint32_t SCISETINT;      /* 0x0C interrupt and DMA request enable set */
    volatile uint32_t SCICLEARINT;    /* 0x10 interrupt and DMA request enable clear */
    volatile uint32_t SCISETINTLVL;   /* 0x14 interrupt level set */
    volatile uint32_t SCICLEARINTLVL; /* 0x18 interrupt level clear */
    volatile uint32_t SCIFLR;         /* 0x1C flags */
    volatile uint32_t SCIINTVECT0;    /* 0x20 */
    volatile uint32_t SCIINTVECT1;    /* 0x24 */
    volatile uint32_t SCICHAR;        /* 0x28 character length */
    volatile uint32_t SCIBAUD;        /* 0x2C baud rate divisor */
    volatile uint32_t SCIED;          /* 0x30 */
    volatile uint32_t SCIRD;          /* 0x34 received data */
    volatile uint32_t SCITD;          /* 0x38 transmit data */
    volatile uint32_t SCIPIO0;        /* 0x3C pin function */
} RGL_app_uartRegs;

typedef struct UART_Config_s *UART_Handle;

typedef struct {
    void *buf;       /**< data to write, or room for the data read */
    uint32_t count;  /**< bytes asked; on completion or timeout the bytes moved */
    uint32_t timeout; /**< ticks; SystemP_WAIT_FOREVER_TICKS by default */
    uint32_t status; /**< UART_XFER_STATUS_* */
    void *args;      /**< for the caller */
} UART_Transaction;

typedef void (*UART_CallbackFxn)(UART_Handle handle, UART_Transaction *trans);

typedef struct {
    uint32_t baudRate;
    uint32_t dataLength; /**< character length minus one (7: 8 bits) */
    uint32_t stopBits;   /**< 0: one, 1: two */
    uint32_t parityType; /**< 0 and 2: none, 1: parity, 3: even parity */
    uint32_t readMode;   /**< UART_TRANSFER_BLOCKING or UART_TRANSFER_CALLBACK */
    uint32_t writeMode;
    UART_CallbackFxn readCallbackFxn;
    UART_CallbackFxn writeCallbackFxn;
    uint32_t transferMode; /**< UART_XFER_MODE_* */
    uint32_t intrNum;
    uint8_t intrPriority;
    uint32_t edmaInst; /**< DMA mode: index of the (open) EDMA instance */
    uint32_t rxEvtNum; /**< DMA mode: channel wired to the receive request */
    uint32_t txEvtNum; /**< DMA mode: channel wired to the transmit request */
} UART_Params;

typedef struct {
    uint32_t baseAddr;     /**< register block (CPU-local address after UART_init) */
    uint32_t inputClkFreq; /**< functional clock in Hz */
} UART_Attrs;

typedef struct {
    uint32_t edmaTcc;
    uint32_t edmaChId;
    uint32_t edmaParam;
    uint32_t edmaRegionId;
    uint32_t edmaBaseAddr;
    uint32_t isIntEnabled;
    Edma_IntrObject edmaIntrObj;
} UART_EdmaParams;

typedef struct {
    UART_Handle handle;
    UART_Params prms;
    uint8_t *writeBuf;
    uint32_t writeCount;
    uint32_t writeSizeRemaining;
    uint8_t *readBuf;
    uint32_t readCount;
    uint32_t readSizeRemaining;
    uint32_t rxTimeoutCnt;
    uint32_t readErrorCnt;
    UART_Transaction *readTrans;
    UART_Transaction *writeTrans;
    uint32_t isOpen;
    void *lock;
    SemaphoreP_Object lockObj;
    void *readTransferSem;
    SemaphoreP_Object readTransferSemObj;
    void *writeTransferSem;
    SemaphoreP_Object writeTransferSemObj;
    void *hwiHandle;
    HwiP_Object hwiObj;
    UART_EdmaParams rxEdmaParams;
    UART_EdmaParams txEdmaParams;
    EDMA_Handle uartEdmaHandle;
    RGL_app_uartRegs *pSCIRegs;
    uint8_t shiftJustification;
} UART_Object;

typedef struct UART_Config_s {
    UART_Attrs *attrs;
    UART_Object *object;
} UART_Config;

typedef struct {
    void *lock;
    SemaphoreP_Object lockObj;
} UART_DrvObj;

extern UART_Config gUartConfig[];
extern uint32_t gUartConfigNum;

void UART_init(void);
void UART_deinit(void);
void UART_Params_init(UART_Params *prms);
UART_Handle UART_open(uint32_t index, const UART_Params *prms);
void UART_close(UART_Handle handle);
int32_t UART_write(UART_Handle handle, UART_Transaction *trans);
int32_t UART_read(UART_Handle handle, UART_Transaction *trans);
UART_Handle UART_getHandle(uint32_t index);
void UART_flushTxFifo(UART_Handle handle);
void UART_controllerIsr(void *args);

/* DMA back end. */
int32_t UART_edmaChannelConfig(UART_Handle uartHandle, uint32_t edmaInst);
void UART_txEdmaIsrFxn(Edma_IntrHandle intrHandle, void *args);
void UART_rxEdmaIsrFxn(Edma_IntrHandle intrHandle, void *args);

static inline void UART_Transaction_init(UART_Transaction *trans)
{
    if (trans != NULL) {
        trans->buf = NULL;
        trans->count = 0U;
        trans->timeout = SystemP_WAIT_FOREVER_TICKS;
        trans->status = UART_XFER_STATUS_OK;
        trans->args = NULL;
    }
}

#ifdef __cplusplus
}
#endif

#endif /* DRIVERS_UART_H_ */
