/*
 * Flash copy: erases one block of the board's QSPI NOR flash, programs a
 * 256-byte pattern through the flash front and reads it back with CPU copies
 * from the memory-mapped window. The verdict depends only on the comparison.
 */
#include <stdint.h>
#include <string.h>

#include <board/flash/flash.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

/* A byte offset into the flash. Flash_offsetToBlkPage turns it into the block that is erased whole
   before the write. */
#define APP_OFFSET (0x20000U)
#define APP_SIZE (256U)

static uint8_t gQspiTxBuf[APP_SIZE];
static uint8_t gQspiRxBuf[APP_SIZE];

/* Stops at the first differing byte. The whole verdict rests on this, because the erase, write and
   read results are discarded. */
static int32_t quadflashprobe_test_compare_buffers(void)
{
    for (uint32_t i = 0U; i < APP_SIZE; i++) {
        if (gQspiTxBuf[i] != gQspiRxBuf[i]) {
            DebugP_logError("QSPI read data mismatch !!!\r\n");
            return SystemP_FAILED;
        }
    }
    return SystemP_SUCCESS;
}

void quadflashcopy_main(void *args)
{
    uint32_t blk = 0U;
    uint32_t page = 0U;
    (void)args;

    Drivers_open();
    int32_t status = Board_driversOpen();
    /* If the board drivers fail to open, no flash access happens and the failure message is
       printed. */
    if (status == SystemP_SUCCESS) {
        DebugP_log("[QSPI Flash Transfer Test] Starting ...\r\n");
        /* Zeroing the receive buffer means a read that leaves it untouched shows as a mismatch at
           byte 1, since byte 0 of the pattern is itself 0. */
        memset(gQspiRxBuf, 0, sizeof gQspiRxBuf);
        for (uint32_t i = 0U; i < APP_SIZE; i++) {
            gQspiTxBuf[i] = (uint8_t)i;
        }
        DebugP_log("[QSPI Flash Transfer Test] Executing Flash Erase on first block...\r\n");
        (void)Flash_offsetToBlkPage(gFlashHandle[0], APP_OFFSET, &blk, &page);
        (void)Flash_eraseBlk(gFlashHandle[0], blk);
        DebugP_log("[QSPI Flash Transfer Test] Performing Write-Read Test...\r\n");
        (void)Flash_write(gFlashHandle[0], APP_OFFSET, gQspiTxBuf, APP_SIZE);
        DebugP_log("[QSPI Flash Transfer Test] Write-Done...\r\n");
        (void)Flash_read(gFlashHandle[0], APP_OFFSET, gQspiRxBuf, APP_SIZE);
        DebugP_log("[QSPI Flash Transfer Test] Read-Done...\r\n");
        status = quadflashprobe_test_compare_buffers();
    }
    if (status == SystemP_SUCCESS) {
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }
    Board_driversClose();
    Drivers_close();
}
