/*
 * CRC unit driver: a stateless register layer over the unit's two channels.
 * It sets a channel's counts, mode, CRC type, data width and swaps, its
 * timeout preloads, resets a channel and reads the signature or gives the
 * address of the signature registers. Data is written by the CPU (or a DMA
 * controller) to the signature-low address with an access of the configured
 * width. Every function checks its arguments and returns SystemP_SUCCESS or
 * CRC_INVALID_PARAM without touching the unit.
 */
#ifndef CRC_H_
#define CRC_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Status for any bad argument. */
#define CRC_INVALID_PARAM ((int32_t)-2)

/** Channel number, 1 or 2. */
typedef uint32_t CRC_Channel_t;
#define CRC_CHANNEL_1 ((CRC_Channel_t)1U)
#define CRC_CHANNEL_2 ((CRC_Channel_t)2U)

/** Operation mode (2 bits). */
typedef uint32_t CRC_OperationMode_t;
#define CRC_OPERATION_MODE_DATA_CAPTURE ((CRC_OperationMode_t)0U)
#define CRC_OPERATION_MODE_AUTO ((CRC_OperationMode_t)1U)
#define CRC_OPERATION_MODE_SEMICPU ((CRC_OperationMode_t)2U)
#define CRC_OPERATION_MODE_FULLCPU ((CRC_OperationMode_t)3U)

/** CRC type (2 bits): 1 the 16-bit CRC, 2 the 32-bit CRC. */
typedef uint8_t CRC_Type_t;
#define CRC_TYPE_16BIT ((CRC_Type_t)1U)
#define CRC_TYPE_32BIT ((CRC_Type_t)2U)

/** Data width (2 bits): 0 8-bit, 1 16-bit, 2 32-bit, 3 64-bit. */
typedef uint8_t CRC_Data_Size_t;
#define CRC_DATA_8_BIT ((CRC_Data_Size_t)0U)
#define CRC_DATA_16_BIT ((CRC_Data_Size_t)1U)
#define CRC_DATA_32_BIT ((CRC_Data_Size_t)2U)
#define CRC_DATA_64_BIT ((CRC_Data_Size_t)3U)

/** Bit swap and byte swap (1 bit each). */
typedef uint8_t CRC_Bit_Swap_t;
typedef uint8_t CRC_Byte_Swap_t;

/** Largest pattern count + 1, sector count + 1, largest preload. */
#define CRC_PATTERN_COUNT_LIMIT (0x100000U)
#define CRC_SECTOR_COUNT_LIMIT (0x10000U)
#define CRC_PRELOAD_MAX (0xFFFFFFU)

/** Register offsets from the unit's base. */
#define CRC_CTRL0 (0x00U)
#define CRC_CTRL2 (0x10U)
#define CRC_PCOUNT_REG1 (0x40U)
#define CRC_SCOUNT_REG1 (0x44U)
#define CRC_WDTOPLD1 (0x4CU)
#define CRC_BCTOPLD1 (0x50U)
#define CRC_PSA_SIGREGL1 (0x60U)
#define CRC_PSA_SIGREGH1 (0x64U)
/** Channel 2's per-channel registers follow channel 1's at this distance. */
#define CRC_CHANNEL_STRIDE (0x40U)

/** The low and high signature words. */
typedef struct {
    uint32_t regL;
    uint32_t regH;
} CRC_Signature;

/** The addresses of the low and high signature registers. */
typedef struct {
    uint32_t regL;
    uint32_t regH;
} CRC_SignatureRegAddr;

/** Sets counts, mode, type, data width and swaps of a channel. */
int32_t CRC_configure(uint32_t baseAddr, CRC_Channel_t channel, uint32_t crcPatternCount,
                      uint32_t crcSectorCount, CRC_OperationMode_t crcMode, CRC_Type_t crcType,
                      CRC_Data_Size_t dwType, CRC_Bit_Swap_t bitSwap, CRC_Byte_Swap_t byteSwap);

/** Writes the channel's watchdog and block-complete timeout preloads (0: no timeout). */
int32_t CRC_initialize(uint32_t baseAddr, CRC_Channel_t channel, uint32_t crcWatchdogPreload,
                       uint32_t crcBlockPreload);

/** Resets the channel's signature: sets its reset bit, then clears it. */
int32_t CRC_channelReset(uint32_t baseAddr, CRC_Channel_t channel);

/** Reads the channel's signature (high word first). */
int32_t CRC_getPSASig(uint32_t baseAddr, CRC_Channel_t channel, CRC_Signature *crcSignature);

/** Gives the addresses of the channel's signature registers. */
int32_t CRC_getPSASigRegAddr(uint32_t baseAddr, CRC_Channel_t channel, CRC_SignatureRegAddr *crcSignRegAddr);

#ifdef __cplusplus
}
#endif

#endif /* CRC_H_ */
