/*
 * SPI loopback (DMA mode): 128 bytes sent and received on instance A,
 * channel 0, with the transmit line looped back to the receive line inside
 * the device, ten times; the time per transfer is reported and the received
 * bytes are compared with the sent ones.
 */
#include <stdint.h>

#include <drivers/mcspi/mcspi.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"
#include "hw_access.h"

/* Each transfer moves 128 bytes, so one byte of value i + 1 fits each slot (1 to 128). */
#define APP_MCSPI_MSGSIZE (128U)
/* Ten transfers are timed together, and the average is reported. */
#define APP_MCSPI_TRANSFER_LOOPCOUNT (10U)
#define APP_MCSPI_DATA_WIDTH (8U)
#define APP_MCSPI_DASHES "----------------------------------------------------------\r\n"

/* The transmit buffer holds 1 to 128, which are all non-zero, and the receive buffer is zeroed, so
   a byte that never arrives fails the comparison. */
static uint8_t gMcspiTxBuffer[APP_MCSPI_MSGSIZE];
static uint8_t gMcspiRxBuffer[APP_MCSPI_MSGSIZE];

void spiselftestdma_main(void *args)
{
    int32_t status = SystemP_SUCCESS;
    int32_t transferOK = SystemP_SUCCESS;
    MCSPI_Transaction spiTransaction;

    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[MCSPI] Loopback example DMA mode started ...\r\n");

    for (uint32_t i = 0U; i < APP_MCSPI_MSGSIZE; i++) {
        gMcspiTxBuffer[i] = (uint8_t)(i + 1U);
        gMcspiRxBuffer[i] = 0U;
    }

    MCSPI_Transaction_init(&spiTransaction);
    /* Uses the channel number set up for channel 0 of the first MCSPI instance. */
    spiTransaction.channel = gConfigMcspi0ChCfg[0].chNum;
    spiTransaction.dataSize = APP_MCSPI_DATA_WIDTH;
    spiTransaction.csDisable = 1U;
    spiTransaction.count = APP_MCSPI_MSGSIZE;
    spiTransaction.txBuf = gMcspiTxBuffer;
    spiTransaction.rxBuf = gMcspiRxBuffer;
    spiTransaction.args = NULL;

    /* For example, 2500 µs over ten transfers prints 250.00 µs per transfer. */
    const uint64_t t0 = ClockP_getTimeUsec();
    for (uint32_t i = 0U; i < APP_MCSPI_TRANSFER_LOOPCOUNT; i++) {
        /* The same transaction is reused each time, so transferOK and the receive buffer hold only
           the last transfer's result. */
        transferOK = MCSPI_transfer(gMcspiHandle[CONFIG_MCSPI0], &spiTransaction);
    }
    const uint64_t t1 = ClockP_getTimeUsec();
    const float timePerTransfer = (float)(t1 - t0) / (float)APP_MCSPI_TRANSFER_LOOPCOUNT;

    DebugP_log(APP_MCSPI_DASHES);
    DebugP_log("McSPI Clock %d Hz\r\n", (int)gConfigMcspi0ChCfg[0].bitRate);
    DebugP_log(APP_MCSPI_DASHES);
    DebugP_log("Data Width \tData Length \tTransfer Time (micro sec)\r\n");
    DebugP_log("%u\t\t%u\t\t%5.2f\r\n", (unsigned)APP_MCSPI_DATA_WIDTH, (unsigned)APP_MCSPI_MSGSIZE,
               (double)timePerTransfer);
    DebugP_log("----------------------------------------------------------\r\n\n");

    /* A failed transfer stops at the assert and skips the byte comparison. */
    if ((transferOK != SystemP_SUCCESS) || (spiTransaction.status != MCSPI_TRANSFER_COMPLETED)) {
        DebugP_assert(FALSE);
    } else {
        /* Stops at the first mismatch and reports its offset. */
        for (uint32_t i = 0U; i < APP_MCSPI_MSGSIZE; i++) {
            if (gMcspiTxBuffer[i] != gMcspiRxBuffer[i]) {
                status = SystemP_FAILED;
                DebugP_log("Data Mismatch at offset %d\r\n", (int)i);
                break;
            }
        }
    }

    if (status == SystemP_SUCCESS) {
        DebugP_log("All tests have passed!!\r\n");
    } else {
        DebugP_log("Some tests have failed!!\r\n");
    }

    /* Closes in the reverse order of opening. */
    Board_driversClose();
    Drivers_close();
}
