/*
 * Prompts on the UART, reads eight characters and sends them back, in the
 * UART's polled transfer mode; every transfer waits without time limit.
 */
#include <stdint.h>
#include <string.h>

#include <drivers/uart/uart.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"
#include "hw_access.h"

/* The buffer holds the prompt and the closing line, each with its terminating zero. */
#define APP_UART_BUFSIZE (200U)
/* The read asks for exactly this many characters. */
#define APP_UART_RECEIVE_BUFSIZE (8U)

uint8_t gUartBuffer[APP_UART_BUFSIZE];
uint8_t gUartReceiveBuffer[APP_UART_RECEIVE_BUFSIZE];
volatile uint32_t gNumBytesRead = 0U, gNumBytesWritten = 0U;

void serialmirror(void *args)
{
    int32_t transferOK;
    UART_Transaction trans;

    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[UART] Echo example started ...\r\n");

    UART_Transaction_init(&trans);

    /* The prompt. */
    gNumBytesWritten = 0U;
    trans.buf = &gUartBuffer[0U];
    /* strncpy fills the rest of the 200 bytes with zeros. */
    strncpy(trans.buf,
            "This is serialmirror test blocking mode\r\nReceives 8 characters then echo's back. Please input..\r\n",
            APP_UART_BUFSIZE);
    /* The count comes from strlen, so the terminating zero is not sent. */
    trans.count = strlen(trans.buf);
    transferOK = UART_write(gUartHandle[0], &trans);
    /* Asserts if the call fails or if the transaction's own status is not OK. */
    if ((SystemP_SUCCESS != transferOK) || (UART_XFER_STATUS_OK != trans.status)) {
        DebugP_assert(FALSE);
    }

    /* Eight characters in. */
    gNumBytesRead = 0U;
    trans.buf = &gUartReceiveBuffer[0U];
    trans.count = APP_UART_RECEIVE_BUFSIZE;
    /* In polled mode this returns only after all 8 characters have arrived, with no time limit. */
    transferOK = UART_read(gUartHandle[0], &trans);
    if ((SystemP_SUCCESS != transferOK) || (UART_XFER_STATUS_OK != trans.status)) {
        DebugP_assert(FALSE);
    }

    /* The same eight characters back. */
    gNumBytesWritten = 0U;
    /* Sends back the same 8 bytes that were just read. */
    trans.buf = &gUartReceiveBuffer[0U];
    trans.count = APP_UART_RECEIVE_BUFSIZE;
    transferOK = UART_write(gUartHandle[0], &trans);
    if ((SystemP_SUCCESS != transferOK) || (UART_XFER_STATUS_OK != trans.status)) {
        DebugP_assert(FALSE);
    }

    /* The closing line. */
    gNumBytesWritten = 0U;
    trans.buf = &gUartBuffer[0U];
    /* Reuses the prompt buffer; the shorter text is followed by zeros up to the end of the buffer. */
    strncpy(trans.buf, "\r\nAll tests have passed!!\r\n", APP_UART_BUFSIZE);
    trans.count = strlen(trans.buf);
    transferOK = UART_write(gUartHandle[0], &trans);
    if ((SystemP_SUCCESS != transferOK) || (UART_XFER_STATUS_OK != trans.status)) {
        DebugP_assert(FALSE);
    }

    /* The same message also goes to the debug log. */
    DebugP_log("All tests have passed!!\r\n");

    /* Closes in the reverse order of opening. */
    Board_driversClose();
    Drivers_close();
}
