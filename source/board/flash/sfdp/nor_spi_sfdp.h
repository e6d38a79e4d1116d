/*
 * SFDP parser: turns a serial NOR flash's self-description (JEDEC JESD216
 * Serial Flash Discoverable Parameters, read with opcode 0x5A) into one record
 * of generic flash defines laid out like the flash configuration records.
 *
 * The tables come from outside the program and are not trusted: every parser
 * reads only the words its table holds (the number of words it is given,
 * bounded by the record's size); a word past the table's end reads as 0.
 * A basic table shorter than the 9 words of JESD216's first revision is
 * refused: NorSpi_Sfdp_parseBfpt logs an error, returns -1 and changes
 * nothing. A table without word 11 (10 words) takes the first revision's
 * defaults as a 9-word one does. Every other table is decoded; each field
 * keeps the range its bits give it.
 *
 * Narrowings of JESD216 fields kept here: the exit-4-byte-address field
 * (basic table word 16, bits 23:14 in JESD216) is taken as bits 21:14 into an
 * 8-bit field; the 4-byte table's 1-1-8 read (bit 20) counts only with its
 * 1-1-8 program (bit 23).
 *
 * Time-outs, in microseconds like those of Flash_DevConfig: `flashWriteTimeout`
 * is the maximum page program time and `flashBusyTimeout` the maximum chip
 * erase time (typical times the table's multipliers, 2 x (count + 1): the
 * program's from word 11 bits 3:0, the erases', chip erase included, from
 * word 10 bits 3:0), saturating; `chipEraseTimeout` is the typical chip erase
 * time.
 */
#ifndef BOARD_FLASH_SFDP_NOR_SPI_SFDP_H_
#define BOARD_FLASH_SFDP_NOR_SPI_SFDP_H_

#include <stdint.h>

#include <board/flash/flash.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NOR_SPI_SFDP_SIGNATURE (0x50444653U) /* "SFDP" in address order */
#define NOR_SPI_SFDP_NUM_PARAM_TABLES (13U)
#define NOR_SPI_SFDP_NUM_PROTOCOLS (10U)

#define NOR_SPI_SFDP_BFPT_MAX_DWORDS (20U)
/* The shortest basic table JESD216 defines (its first revision). */
#define NOR_SPI_SFDP_BFPT_MIN_DWORDS (9U)
#define NOR_SPI_SFDP_SMPT_MAX_DWORDS (2U)
#define NOR_SPI_SFDP_4BAIT_MAX_DWORDS (2U)
#define NOR_SPI_SFDP_XPT1_MAX_DWORDS (5U)
#define NOR_SPI_SFDP_SCCR_MAX_DWORDS (28U)

/* Table ids. */
#define NOR_SPI_SFDP_BASIC_PARAM_TABLE_ID (0xFF00U)
#define NOR_SPI_SFDP_SECTOR_MAP_TABLE_ID (0xFF81U)
#define NOR_SPI_SFDP_4BYTE_ADDR_INSTR_TABLE_ID (0xFF84U)
#define NOR_SPI_SFDP_NOR_SPI_PROFILE_TABLE_ID (0xFF05U)
#define NOR_SPI_SFDP_SCCR_TABLE_ID (0xFF87U)

typedef struct {
    uint8_t paramIdLsb;
    uint8_t paramTableMinorRev;
    uint8_t paramTableMajorRev;
    uint8_t paramTableLength; /* 32-bit words */
    uint8_t paramTablePtr[3]; /* little-endian SFDP address */
    uint8_t paramIdMsb;
} NorSpi_SfdpParamHeader;

typedef struct {
    uint32_t signature;
    uint8_t minorRev;
    uint8_t majorRev;
    uint8_t numParamHeaders; /* parameter headers minus 1 */
    uint8_t accessProtocol;
} NorSpi_SfdpMainHeader;

typedef struct {
    NorSpi_SfdpMainHeader sfdpHeader;
    NorSpi_SfdpParamHeader firstParamHeader;
} NorSpi_SfdpHeader;

typedef struct {
    uint32_t dwords[NOR_SPI_SFDP_BFPT_MAX_DWORDS];
} NorSpi_SfdpBasicFlashParamTable;
typedef struct {
    uint32_t dwords[NOR_SPI_SFDP_SMPT_MAX_DWORDS];
} NorSpi_SfdpSectorMapParamTable;
typedef struct {
    uint32_t dwords[NOR_SPI_SFDP_4BAIT_MAX_DWORDS];
} NorSpi_Sfdp4ByteAddressingParamTable;
typedef struct {
    uint32_t dwords[NOR_SPI_SFDP_XPT1_MAX_DWORDS];
} NorSpi_SfdpProfile1ParamTable;
typedef struct {
    uint32_t dwords[NOR_SPI_SFDP_SCCR_MAX_DWORDS];
} NorSpi_SfdpSCCRParamTable;

typedef struct {
    uint32_t flashSize;
    uint32_t pageSize;
    uint8_t manfId;
    uint16_t deviceId;
    uint8_t numSupportedEraseTypes;
    uint8_t cmdExtType;
    uint8_t byteOrder;
    uint8_t addrByteSupport;
    uint8_t fourByteAddrEnSeq;
    uint8_t fourByteAddrDisSeq;
    uint8_t dtrSupport;
    uint8_t deviceBusyType;
    FlashCfg_EraseConfig eraseCfg;
    uint8_t rstType;
    uint8_t cmdWren;
    uint8_t cmdRdsr;
    uint8_t srWip; /* bit number */
    uint8_t srWel; /* bit number */
    uint8_t cmdChipErase;
    FlashCfg_ReadIDConfig idCfg;
    FlashCfg_ProtoEnConfig protos[NOR_SPI_SFDP_NUM_PROTOCOLS];
    uint8_t xspiWipRdCmd;
    uint32_t xspiWipReg;
    uint32_t xspiWipBit;
    uint32_t flashWriteTimeout; /* microseconds */
    uint32_t flashBusyTimeout;  /* microseconds */
    uint32_t chipEraseTimeout;  /* microseconds */
} NorSpi_SfdpGenericDefines;

extern const uint32_t gNorSpi_Sfdp_ParamTableIds[NOR_SPI_SFDP_NUM_PARAM_TABLES];
extern const char *const gNorSpi_Sfdp_ParamTableNames[NOR_SPI_SFDP_NUM_PARAM_TABLES];

const char *NorSpi_Sfdp_getParameterTableName(uint32_t id);
uint32_t NorSpi_Sfdp_getPtp(const NorSpi_SfdpParamHeader *paramHeader);
int32_t NorSpi_Sfdp_parseBfpt(const NorSpi_SfdpBasicFlashParamTable *bfpt, NorSpi_SfdpGenericDefines *defines,
                              uint32_t numWords);
int32_t NorSpi_Sfdp_parse4bait(const NorSpi_Sfdp4ByteAddressingParamTable *table, NorSpi_SfdpGenericDefines *defines);
int32_t NorSpi_Sfdp_parseXpt1(const NorSpi_SfdpProfile1ParamTable *table, NorSpi_SfdpGenericDefines *defines);
int32_t NorSpi_Sfdp_parseSccr(const NorSpi_SfdpSCCRParamTable *table, NorSpi_SfdpGenericDefines *defines,
                              uint32_t numWords);
int32_t NorSpi_Sfdp_parseSmpt(const NorSpi_SfdpSectorMapParamTable *table);
void NorSpi_Sfdp_getEraseSizes(const NorSpi_SfdpBasicFlashParamTable *bfpt, NorSpi_SfdpGenericDefines *defines);
/* The dummy-cycle bit pattern for `dummyClocks` from the register map table, 0xFF for none. */
uint8_t NorSpi_Sfdp_getDummyBitPattern(const NorSpi_SfdpSCCRParamTable *table, uint32_t dummyClocks);

#ifdef __cplusplus
}
#endif

#endif /* BOARD_FLASH_SFDP_NOR_SPI_SFDP_H_ */
