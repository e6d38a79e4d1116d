/*
 * I2C driver: the device's I2C module as bus controller (a write, then a
 * read after a repeated start) with byte-by-byte interrupt handling or, with
 * interrupts off, by polling; or, with interrupts, as a target that a remote
 * controller addresses. Blocking mode serialises callers on a
 * per-instance mutex and waits for each transaction with its own timeout;
 * callback mode queues transactions in a caller-owned list and reports each
 * through the user's callback from interrupt context. I2C_probe tells
 * whether a target answers its address.
 */
#ifndef I2C_H_
#define I2C_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Results. */
#define I2C_STS_SUCCESS ((int32_t)0)
#define I2C_STS_ERR ((int32_t)-1)
#define I2C_STS_ERR_TIMEOUT ((int32_t)-2)
#define I2C_STS_ERR_NO_ACK ((int32_t)-4)
#define I2C_STS_ERR_ARBITRATION_LOST ((int32_t)-5)
#define I2C_STS_RESTART ((int32_t)-9)

/** Transfer modes. */
#define I2C_MODE_BLOCKING ((uint8_t)0U)
#define I2C_MODE_CALLBACK ((uint8_t)1U)

/** Bit-rate codes. */
#define I2C_100KHZ ((uint8_t)0U)
#define I2C_400KHZ ((uint8_t)1U)
#define I2C_1P0MHZ ((uint8_t)2U)
#define I2C_3P4MHZ ((uint8_t)3U)

/** Controller states. */
#define I2C_STATE_IDLE ((uint8_t)0U)
#define I2C_STATE_WRITE ((uint8_t)1U)
#define I2C_STATE_READ ((uint8_t)2U)
#define I2C_STATE_ERROR ((uint8_t)255U)
/** Target states (interrupt mode): addressed, and addressed again after a
 *  repeated start. A target transaction whose remote controller wrote more
 *  bytes than its read buffer holds keeps the bytes that fit and ends with
 *  I2C_STS_ERR (its readCount the bytes stored). */
#define I2C_STATE_TARGET_ADDRESSED ((uint8_t)3U)
#define I2C_STATE_TARGET_RESTARTED ((uint8_t)4U)

/** Register block of the I2C module. */
typedef struct {
    volatile uint32_t ICOAR;   /* 0x00 own address */
    volatile uint32_t ICIMR;   /* 0x04 interrupt enable */
    volatile uint32_t ICSTR;   /* 0x08 status, write 1 to clear */
    volatile uint32_t ICCLKL;  /* 0x0C clock low count */
    volatile uint32_t ICCLKH;  /* 0x10 clock high count */
    volatile uint32_t ICCNT;   /* 0x14 byte count */
    volatile uint32_t ICDRR;   /* 0x18 received byte */
    volatile uint32_t ICSAR;   /* 0x1C target address */
    volatile uint32_t ICDXR;   /* 0x20 byte to send */
    volatile uint32_t ICMDR;   /* 0x24 mode */
    volatile uint32_t ICIVR;   /* 0x28 interrupt vector (low 3 bits) */
    volatile uint32_t ICEMDR;  /* 0x2C */
    volatile uint32_t ICPSC;   /* 0x30 prescaler */
    volatile uint32_t ICPID1;  /* 0x34 */
    volatile uint32_t ICPID2;  /* 0x38 */
    volatile uint32_t ICDMAC;  /* 0x3C */
    volatile uint32_t RESERVED0[2];
    volatile uint32_t ICPFUNC; /* 0x48 */
    volatile uint32_t ICPDIR;  /* 0x4C */
    volatile uint32_t ICPDIN;  /* 0x50 */
    volatile uint32_t ICPDOUT; /* 0x54 */
} RGL_app_i2cRegs;

/** Status and interrupt-enable bits. */
#define I2C_INT_ARB_LOST (0x0001U)
#define I2C_INT_NO_ACK (0x0002U)
#define I2C_INT_ADRR_READY_ACESS (0x0004U)
#define I2C_INT_RECV_READY (0x0008U)
#define I2C_INT_TRANSMIT_READY (0x0010U)
#define I2C_INT_STOP_CONDITION (0x0020U)
#define I2C_INT_ADRR_TARGET (0x0040U)   /* enable register */
#define I2C_STS_ADRR_TARGET (0x0200U)   /* status register */
#define I2C_STS_BUS_BUSY (0x1000U)
#define I2C_INT_ALL (0x7F3FU)

/** ICMDR bits. */
#define I2C_MDR_IRS (0x0020U)
#define I2C_MDR_RM (0x0080U)
#define I2C_MDR_XA (0x0100U)
#define I2C_MDR_TRX (0x0200U)
#define I2C_MDR_MST (0x0400U)
#define I2C_MDR_STP (0x0800U)
#define I2C_MDR_STT (0x2000U)
#define I2C_MDR_FREE (0x4000U)

/** Interrupt vector codes. */
#define I2C_IVR_ARB_LOST (1U)
#define I2C_IVR_NO_ACK (2U)
#define I2C_IVR_ADRR_READY (3U)
#define I2C_IVR_RECV_READY (4U)
#define I2C_IVR_TRANSMIT_READY (5U)
#define I2C_IVR_STOP (6U)
#define I2C_IVR_ADRR_TARGET (7U)

typedef struct I2C_Config_s *I2C_Handle;

typedef struct I2C_Transaction_s {
    const void *writeBuf;
    size_t writeCount;
    void *readBuf;
    size_t readCount;
    uint32_t targetAddress;
    struct I2C_Transaction_s *nextPtr;
    void *arg;
    uint32_t timeout;
    bool controllerMode;
    bool expandSA;
} I2C_Transaction;

typedef void (*I2C_CallbackFxn)(I2C_Handle handle, I2C_Transaction *transaction, int32_t result);

typedef struct {
    uint8_t transferMode;
    I2C_CallbackFxn transferCallbackFxn;
    uint8_t bitRate;
} I2C_Params;

typedef struct {
    uint32_t baseAddr;
    uint32_t intNum;
    uint32_t eventId;
    uint32_t funcClk; /**< module functional clock, Hz */
    bool enableIntr;
    uint32_t ownTargetAddr;
} I2C_HwAttrs;

typedef struct {
    SemaphoreP_Object mutex;
    SemaphoreP_Object transferComplete;
    HwiP_Object hwiObj;
    I2C_Params i2cParams;
    uint8_t state;
    I2C_Transaction *currentTransaction;
    const uint8_t *writeBufIdx;
    size_t writeCountIdx;
    uint8_t *readBufIdx;
    size_t readCountIdx;
    I2C_Transaction *headPtr;
    I2C_Transaction *tailPtr;
    bool isOpen;
    uint32_t intStatusErr;
    uint32_t baseAddr;
    int32_t transferStatus; /**< result the last transaction completed with */
    bool userCallbackFxn;   /**< callback mode: the user's callback is installed */
    size_t readDropped;     /**< target: bytes received beyond the read buffer in this transaction */
} I2C_Object;

typedef struct I2C_Config_s {
    I2C_Object *object;
    const I2C_HwAttrs *hwAttrs;
} I2C_Config;

typedef struct {
    void *lock;
    SemaphoreP_Object lockObj;
} I2C_DrvObj;

extern I2C_Config gI2cConfig[];
extern uint32_t gI2cConfigNum;
extern I2C_DrvObj gI2cDrvObj;

int32_t I2C_init(void);
void I2C_deinit(void);
void I2C_Params_init(I2C_Params *params);
void I2C_Transaction_init(I2C_Transaction *transaction);
I2C_Handle I2C_open(uint32_t index, const I2C_Params *params);
void I2C_close(I2C_Handle handle);
int32_t I2C_transfer(I2C_Handle handle, I2C_Transaction *transaction);
int32_t I2C_probe(I2C_Handle handle, uint32_t targetAddress);

#ifdef __cplusplus
}
#endif

#endif /* I2C_H_ */
