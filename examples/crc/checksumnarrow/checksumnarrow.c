/*
 * CRC unit with 16-bit data: the CPU writes 18 half-words to channel 1,
 * configured for the 16-bit CRC (type 1, 16-bit data, byte swap, so the
 * bytes enter in memory order), and the signature is compared with the
 * CRC-16/IBM-3740 value computed beforehand.
 */
#include <stdint.h>

#include <drivers/crc/crc.h>
#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/DebugP.h>

#include "config.h"
#include "hw_access.h"

#define APP_CRC_BASE_ADDR (0x54020000U)
#define APP_CRC_CHANNEL CRC_CHANNEL_1
/* 18 half-words, 36 bytes; the same count configures the channel and bounds the write loop. */
#define APP_CRC_PATTERN_CNT (18U)
#define APP_CRC_SECT_CNT (1U)
#define APP_CRC_WATCHDOG_PRELOAD_VAL (0U)
#define APP_CRC_BLOCK_PRELOAD_VAL (0U)
#define APP_CRC_TYPE CRC_TYPE_16BIT
#define APP_CRC_DATA_SIZE CRC_DATA_16_BIT
#define APP_CRC_BIT_SWAP (0U)
#define APP_CRC_BYTE_SWAP (1U)
/* The expected 16-bit signature in the low register; the high register must read 0. */
#define APP_CRC_REFERENCE_SIGN_VAL_L (0xBD13U)
#define APP_CRC_REFERENCE_SIGN_VAL_H (0x0U)

/* Eleven half-words are given; the other seven are zero-initialised and go through the CRC as
   well. */
uint16_t gSrcBuffer[APP_CRC_PATTERN_CNT] = {0xA036U, 0x0026U, 0x000CU, 0x0000U, 0x0001U, 0x5F96U,
                                            0x5000U, 0x0018U, 0x691FU, 0x001AU, 0x0040U};

void checksumnarrow_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("CRC 16-bit Test Started ...\r\n");

    /* Translated to the CPU's local view of the CRC unit before any call uses it. */
    const uint32_t baseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(APP_CRC_BASE_ADDR);
    CRC_SignatureRegAddr psaSignRegAddr;
    CRC_Signature signVal;
    /* The signature register addresses are fetched first because the write loop targets regL
       directly. */
    int32_t status = CRC_getPSASigRegAddr(baseAddr, APP_CRC_CHANNEL, &psaSignRegAddr);
    DebugP_assert(status == SystemP_SUCCESS);
    status = CRC_initialize(baseAddr, APP_CRC_CHANNEL, APP_CRC_WATCHDOG_PRELOAD_VAL, APP_CRC_BLOCK_PRELOAD_VAL);
    DebugP_assert(status == SystemP_SUCCESS);
    status = CRC_configure(baseAddr, APP_CRC_CHANNEL, APP_CRC_PATTERN_CNT, APP_CRC_SECT_CNT,
                           CRC_OPERATION_MODE_FULLCPU, APP_CRC_TYPE, APP_CRC_DATA_SIZE, APP_CRC_BIT_SWAP,
                           APP_CRC_BYTE_SWAP);
    DebugP_assert(status == SystemP_SUCCESS);
    /* Reset after configure and before the first write, so the signature starts from the preload
       value. */
    status = CRC_channelReset(baseAddr, APP_CRC_CHANNEL);
    DebugP_assert(status == SystemP_SUCCESS);

    for (uint32_t i = 0U; i < APP_CRC_PATTERN_CNT; i++) {
        /* Each 16-bit write to the low signature register feeds one half-word to the channel. */
        HW_WR_REG16_RAW(psaSignRegAddr.regL, gSrcBuffer[i]);
    }

    status = CRC_getPSASig(baseAddr, APP_CRC_CHANNEL, &signVal);
    DebugP_assert(status == SystemP_SUCCESS);
    /* Both halves are compared, so a stray bit in the high register fails the test. */
    if (signVal.regH == APP_CRC_REFERENCE_SIGN_VAL_H && signVal.regL == APP_CRC_REFERENCE_SIGN_VAL_L) {
        DebugP_log("CRC 16-bit Test Passed!!\r\n");
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("CRC signature value does not match with pre-calculated value!!\r\n");
        DebugP_log("Some tests have failed!!\r\n");
    }

    /* Closed in the reverse order of opening. */
    Board_driversClose();
    Drivers_close();
}
