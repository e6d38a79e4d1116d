/*
 * Prompts on the UART, reads eight characters and sends them back, in the
 * UART's interrupt transfer mode with callback completion: every write and
 * read returns at once, and the program waits on the semaphore the
 * transfer's callback posts; the counts checked come from the callbacks.
 */
#include <stdint.h>
#include <string.h>

#include <drivers/uart/uart.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"
#include "hw_access.h"

/* The buffer holds the prompt and the closing line with their terminating zeros. */
#define APP_UART_BUFSIZE (200U)
/* The read asks for exactly 8 characters, and the matching assert expects the callback to report
   8. */
#define APP_UART_RECEIVE_BUFSIZE (8U)

uint8_t gUartBuffer[APP_UART_BUFSIZE];
uint8_t gUartReceiveBuffer[APP_UART_RECEIVE_BUFSIZE];
/* Zeroed before each transfer and set to the transaction's count by the completion callbacks; each
   assert after a pend checks the count of that transfer alone. */
volatile uint32_t gNumBytesRead = 0U, gNumBytesWritten = 0U;
/* Posted by the write callback and pended after every write; the read semaphore below pairs with
   the read callback in the same way. */
static SemaphoreP_Object gUartWriteDoneSem;
static SemaphoreP_Object gUartReadDoneSem;

void serialmirrorcallback(void *args)
{
    int32_t transferOK, status;
    UART_Transaction trans;

    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[UART] Echo callback example started ...\r\n");

    /* Both semaphores start at 0, so each pend waits for its callback, and they exist before the
       first transfer can complete. */
    status = SemaphoreP_constructBinary(&gUartWriteDoneSem, 0);
    DebugP_assert(SystemP_SUCCESS == status);
    status = SemaphoreP_constructBinary(&gUartReadDoneSem, 0);
    DebugP_assert(SystemP_SUCCESS == status);

    UART_Transaction_init(&trans);

    /* The prompt. */
    gNumBytesWritten = 0U;
    trans.buf = &gUartBuffer[0U];
    strncpy(trans.buf,
            "This is serialmirror test callback mode\r\nReceives 8 characters then echo's back. Please input..\r\n",
            APP_UART_BUFSIZE);
    trans.count = strlen(trans.buf);
    /* In callback mode this only starts the write, so the check covers the start and the
       callback's assert covers the completion. */
    transferOK = UART_write(gUartHandle[0], &trans);
    if ((SystemP_SUCCESS != transferOK) || (UART_XFER_STATUS_OK != trans.status)) {
        DebugP_assert(FALSE);
    }
    (void)SemaphoreP_pend(&gUartWriteDoneSem, SystemP_WAIT_FOREVER_TICKS);
    /* The buffer is unchanged since the write, so strlen gives the same count that was sent. */
    DebugP_assert(gNumBytesWritten == strlen(trans.buf));

    /* Eight characters in. */
    gNumBytesRead = 0U;
    trans.buf = &gUartReceiveBuffer[0U];
    trans.count = APP_UART_RECEIVE_BUFSIZE;
    /* Starts the read of 8 characters; completion comes through the read callback. */
    transferOK = UART_read(gUartHandle[0], &trans);
    if ((SystemP_SUCCESS != transferOK) || (UART_XFER_STATUS_OK != trans.status)) {
        DebugP_assert(FALSE);
    }
    (void)SemaphoreP_pend(&gUartReadDoneSem, SystemP_WAIT_FOREVER_TICKS);
    /* The callback's count must equal the 8 characters asked for. */
    DebugP_assert(gNumBytesRead == APP_UART_RECEIVE_BUFSIZE);

    /* The same eight characters back. */
    gNumBytesWritten = 0U;
    /* Echoes the received bytes back with the same count. */
    trans.buf = &gUartReceiveBuffer[0U];
    trans.count = APP_UART_RECEIVE_BUFSIZE;
    transferOK = UART_write(gUartHandle[0], &trans);
    if ((SystemP_SUCCESS != transferOK) || (UART_XFER_STATUS_OK != trans.status)) {
        DebugP_assert(FALSE);
    }
    (void)SemaphoreP_pend(&gUartWriteDoneSem, SystemP_WAIT_FOREVER_TICKS);
    /* The echo must report exactly 8 bytes written. */
    DebugP_assert(gNumBytesWritten == APP_UART_RECEIVE_BUFSIZE);

    /* The closing line. */
    gNumBytesWritten = 0U;
    trans.buf = &gUartBuffer[0U];
    /* Reuses the prompt buffer; strncpy fills the remaining bytes with zeros. */
    strncpy(trans.buf, "\r\nAll tests have passed!!\r\n", APP_UART_BUFSIZE);
    trans.count = strlen(trans.buf);
    transferOK = UART_write(gUartHandle[0], &trans);
    if ((SystemP_SUCCESS != transferOK) || (UART_XFER_STATUS_OK != trans.status)) {
        DebugP_assert(FALSE);
    }
    (void)SemaphoreP_pend(&gUartWriteDoneSem, SystemP_WAIT_FOREVER_TICKS);
    /* Checks the closing line's length against the count the callback reported. */
    DebugP_assert(gNumBytesWritten == strlen(trans.buf));

    /* Both semaphores are destroyed only after the last pend has returned. */
    SemaphoreP_destruct(&gUartWriteDoneSem);
    SemaphoreP_destruct(&gUartReadDoneSem);

    DebugP_log("All tests have passed!!\r\n");

    /* Closes in the reverse order of opening. */
    Board_driversClose();
    Drivers_close();
}

/* Completion callbacks of the UART (interrupt context). */
void serialmirror_read_callback(UART_Handle handle, UART_Transaction *trans)
{
    (void)handle;
    /* A transfer that did not complete with an OK status stops here. */
    DebugP_assertNoLog(UART_XFER_STATUS_OK == trans->status);
    /* The count is stored before the post, so the waiting code reads it after its pend returns. */
    gNumBytesRead = trans->count;
    /* Wakes the pend that follows UART_read. */
    SemaphoreP_post(&gUartReadDoneSem);
}

void serialmirror_write_callback(UART_Handle handle, UART_Transaction *trans)
{
    (void)handle;
    DebugP_assertNoLog(UART_XFER_STATUS_OK == trans->status);
    /* The count is stored before the post, just as in the read callback. */
    gNumBytesWritten = trans->count;
    /* Wakes the pend that follows each UART_write. */
    SemaphoreP_post(&gUartWriteDoneSem);
}
