/*
 * CRC unit in full-CPU mode: the CPU writes 1000 32-bit words (0 to 999) to
 * channel 1, configured for the standard CRC-32 (type 2, 32-bit data, bit
 * swap), and the signature is compared with the value computed beforehand.
 */
#include <stdint.h>

#include <drivers/crc/crc.h>
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/DebugP.h>

#include "config.h"
#include "hw_access.h"

#define APP_CRC_BASE_ADDR (0x54020000U)
#define APP_CRC_CHANNEL CRC_CHANNEL_1
#define APP_CRC_PATTERN_CNT (1000U)
#define APP_CRC_SECT_CNT (1U)
#define APP_CRC_WATCHDOG_PRELOAD_VAL (0U)
#define APP_CRC_BLOCK_PRELOAD_VAL (0U)
#define APP_CRC_TYPE CRC_TYPE_32BIT
#define APP_CRC_DATA_SIZE CRC_DATA_32_BIT
#define APP_CRC_BIT_SWAP (1U)
#define APP_CRC_BYTE_SWAP (0U)
/* The standard CRC-32 of the 4000 data bytes in memory order. */
#define APP_CRC_REFERENCE_SIGN_VAL_L (0x1A713AC7U)

uint32_t gSrcBuffer[APP_CRC_PATTERN_CNT];

void checksumcpu_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("CRC Full CPU Test Started ...\r\n");

    for (uint32_t i = 0U; i < APP_CRC_PATTERN_CNT; i++) {
        gSrcBuffer[i] = i;
    }
#ifdef CHECKSUMCPU_DAMAGED_WORD
    gSrcBuffer[CHECKSUMCPU_DAMAGED_WORD] ^= 1U; /* a test build with one damaged word */
#endif

    const uint32_t baseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(APP_CRC_BASE_ADDR);
    CRC_SignatureRegAddr psaSignRegAddr;
    CRC_Signature signVal;
    int32_t status = CRC_getPSASigRegAddr(baseAddr, APP_CRC_CHANNEL, &psaSignRegAddr);
    DebugP_assert(status == SystemP_SUCCESS);
    status = CRC_initialize(baseAddr, APP_CRC_CHANNEL, APP_CRC_WATCHDOG_PRELOAD_VAL, APP_CRC_BLOCK_PRELOAD_VAL);
    DebugP_assert(status == SystemP_SUCCESS);
    status = CRC_configure(baseAddr, APP_CRC_CHANNEL, APP_CRC_PATTERN_CNT, APP_CRC_SECT_CNT,
                           CRC_OPERATION_MODE_FULLCPU, APP_CRC_TYPE, APP_CRC_DATA_SIZE, APP_CRC_BIT_SWAP,
                           APP_CRC_BYTE_SWAP);
    DebugP_assert(status == SystemP_SUCCESS);
    status = CRC_channelReset(baseAddr, APP_CRC_CHANNEL);
    DebugP_assert(status == SystemP_SUCCESS);

    for (uint32_t i = 0U; i < APP_CRC_PATTERN_CNT; i++) {
        HW_WR_REG32_RAW(psaSignRegAddr.regL, gSrcBuffer[i]);
    }

    status = CRC_getPSASig(baseAddr, APP_CRC_CHANNEL, &signVal);
    DebugP_assert(status == SystemP_SUCCESS);
    if (signVal.regL == APP_CRC_REFERENCE_SIGN_VAL_L) {
        DebugP_log("Full CPU mode CRC Test Passed!!\r\n");
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("CRC signature value does not match with pre-calculated value!!\r\n");
        DebugP_log("Some tests have failed!!\r\n");
    }

    Board_driversClose();
    Drivers_close();
}
