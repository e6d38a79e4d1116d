/*
 * Flash front: one interface for programs over the board's flash, dispatching
 * open, close, read, write and erase through a per-instance function table
 * (the NOR-over-QSPI driver's: gFlashNorQspiFxns, board/flash/flash_nor_qspi.h).
 * Geometry, opcodes, status bits, time-outs and protocol of a part come
 * from its generated Flash_Attrs and Flash_DevConfig records.
 */
#ifndef BOARD_FLASH_H_
#define BOARD_FLASH_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Most JEDEC id bytes a part's id read may ask for. */
#define FLASH_QSPI_JEDEC_ID_SIZE_MAX (8U)
/* Block or sector number that erases the whole chip. */
#define FLASH_ERASE_CHIP (0xFFFFFFFFU)

/* Protocol numbers (FlashCfg_ProtoEnConfig.protocol). */
#define FLASH_CFG_PROTO_1S_1S_1S (1U)
#define FLASH_CFG_PROTO_1S_1S_2S (2U)
#define FLASH_CFG_PROTO_1S_1S_4S (3U)
#define FLASH_CFG_PROTO_1S_1S_8S (4U)
#define FLASH_CFG_PROTO_4S_4S_4S (5U)
#define FLASH_CFG_PROTO_4D_4D_4D (6U)
#define FLASH_CFG_PROTO_8S_8S_8S (7U)
#define FLASH_CFG_PROTO_8D_8D_8D (8U)
#define FLASH_CFG_PROTO_CUSTOM (9U)

typedef struct {
    uint32_t blockSize;
    uint32_t sectorSize;
    uint8_t cmdBlockErase3B;
    uint8_t cmdBlockErase4B;
    uint8_t cmdSectorErase3B;
    uint8_t cmdSectorErase4B;
    uint8_t cmdChipErase;
    uint8_t rsvd[3];
} FlashCfg_EraseConfig;

typedef struct {
    uint8_t cmd;
    uint8_t numBytes; /* at most FLASH_QSPI_JEDEC_ID_SIZE_MAX */
    uint8_t dummy4;
    uint8_t dummy8;
} FlashCfg_ReadIDConfig;

/* Where a mode bit lives in the flash's registers. */
typedef struct {
    uint8_t isAddrReg;
    uint8_t cmdRegRd;
    uint8_t cmdRegWr;
    uint32_t cfgReg;
    uint16_t shift;
    uint16_t mask;
    uint8_t cfgRegBitP;
} FlashCfg_RegConfig;

typedef struct {
    uint32_t protocol;
    uint16_t isDtr;
    uint8_t cmdRd;
    uint8_t cmdWr;
    uint8_t modeClksCmd;
    uint8_t modeClksRd;
    uint16_t dummyClksCmd;
    uint16_t dummyClksRd;
    uint8_t enableType; /* quad-enable requirement code */
    uint8_t enableSeq;
    FlashCfg_RegConfig protoCfg;
    FlashCfg_RegConfig dummyCfg;
    FlashCfg_RegConfig strDtrCfg;
} FlashCfg_ProtoEnConfig;

typedef struct {
    uint32_t flashType;
    const char *flashName;
    uint32_t deviceId;       /* JEDEC id bytes 1 and 2 */
    uint32_t manufacturerId; /* JEDEC id byte 0 */
    uint32_t driverInstance; /* QSPI instance index */
    uint32_t flashSize;
    uint32_t blockCount;
    uint32_t blockSize;
    uint32_t pageCount;      /* pages per block */
    uint32_t pageSize;
    uint32_t sectorCount;
    uint32_t sectorSize;
} Flash_Attrs;

typedef struct {
    uint8_t cmdExtType;
    uint8_t byteOrder;
    uint8_t enable4BAddr;
    uint8_t addrByteSupport;   /* 0: 3 bytes, 1: 3 or 4, 2: 4 only */
    uint8_t fourByteAddrEnSeq;
    uint8_t cmdWren;
    uint8_t cmdRdsr;
    uint8_t srWip;             /* mask of the busy bit */
    uint8_t srWel;             /* mask of the write-enable latch */
    uint8_t resetType;
    uint8_t deviceBusyType;
    uint8_t xspiWipRdCmd;
    uint32_t xspiWipReg;
    uint32_t xspiWipBit;
    /* Time-outs of status waits, in microseconds: write-enable latch, and
     * busy (program, erase, status write); from the part's maximum page
     * program and chip erase times. */
    uint32_t flashWriteTimeout;
    uint32_t flashBusyTimeout;
    FlashCfg_EraseConfig eraseCfg;
    FlashCfg_ReadIDConfig idCfg;
    FlashCfg_ProtoEnConfig protocolCfg;
} Flash_DevConfig;

typedef struct Flash_Config_s Flash_Config;
typedef Flash_Config *Flash_Handle;

typedef int32_t (*Flash_quirksFxn)(Flash_Config *config);
typedef int32_t (*Flash_custProtocolFxn)(Flash_Config *config);

typedef struct {
    Flash_quirksFxn quirksFxn;
    Flash_custProtocolFxn custProtoFxn;
} Flash_Params;

typedef int32_t (*Flash_OpenFxn)(Flash_Config *config, const Flash_Params *params);
typedef void (*Flash_CloseFxn)(Flash_Config *config);
typedef int32_t (*Flash_ReadFxn)(Flash_Config *config, uint32_t offset, uint8_t *buf, uint32_t len);
typedef int32_t (*Flash_WriteFxn)(Flash_Config *config, uint32_t offset, uint8_t *buf, uint32_t len);
typedef int32_t (*Flash_EraseFxn)(Flash_Config *config, uint32_t blockNum);
typedef int32_t (*Flash_EraseSectorFxn)(Flash_Config *config, uint32_t sectorNum);
typedef int32_t (*Flash_ResetFxn)(Flash_Config *config);

typedef struct {
    Flash_OpenFxn openFxn;
    Flash_CloseFxn closeFxn;
    Flash_ReadFxn readFxn;
    Flash_WriteFxn writeFxn;
    Flash_EraseFxn eraseFxn;
    Flash_EraseSectorFxn eraseSectorFxn;
    Flash_ResetFxn resetFxn;
} Flash_Fxns;

struct Flash_Config_s {
    Flash_Attrs *attrs;
    const Flash_Fxns *fxns;
    Flash_DevConfig *devConfig;
    void *object;
};

/* The program's generated configuration. */
extern Flash_Config gFlashConfig[];
extern uint32_t gFlashConfigNum;

Flash_Handle Flash_open(uint32_t instance, const Flash_Params *params);
void Flash_close(Flash_Handle handle);
int32_t Flash_read(Flash_Handle handle, uint32_t offset, uint8_t *buf, uint32_t len);
int32_t Flash_write(Flash_Handle handle, uint32_t offset, uint8_t *buf, uint32_t len);
int32_t Flash_eraseBlk(Flash_Handle handle, uint32_t blockNum);
int32_t Flash_offsetToBlkPage(Flash_Handle handle, uint32_t offset, uint32_t *block, uint32_t *page);

#ifdef __cplusplus
}
#endif

#endif /* BOARD_FLASH_H_ */
