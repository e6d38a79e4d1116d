/*
 * SCI mode in internal loopback: characters 1 to 255 are sent one at a time
 * and each is received by the receive interrupt on LIN line 0 (interrupt 26).
 */
#include <stdbool.h>
#include <stdint.h>

#include <drivers/lin/lin.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

#define APP_LIN_BASE_ADDR (LIN_BASE_ADDR)
#define APP_LIN_INTR_NUM_0 (26U)
/* Characters 1 to 255 are sent, 255 in all, each within the 8-bit character length. */
#define APP_LIN_LAST_CHAR (255U)

static HwiP_Object gLinHwiObject;
volatile uint32_t rxCount = 0U;
/* Counts received characters that differ from transmitChar; any nonzero value fails the test. */
volatile uint32_t error = 0U;
/* Handshake with the main loop: cleared before each character, set by dataRxISR, and awaited as
   LIN_VECT_RX. */
volatile uint32_t vectorOffset = 0U;
volatile uint16_t transmitChar = 0U;
volatile uint16_t receivedChar = 0U;

static void dataRxISR(void *args)
{
    (void)args;
    rxCount++;
    /* Storing the line-0 vector here is what releases the main loop's wait for this character. */
    vectorOffset = LIN_getInterruptLine0Offset(APP_LIN_BASE_ADDR);
    receivedChar = LIN_readSCICharBlocking(APP_LIN_BASE_ADDR, false);
    /* transmitChar stays unchanged until the main loop sees the vector, so it still holds the
       character just sent. */
    if (receivedChar != transmitChar) {
        error++;
    }
    LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, LIN_INT_RX);
}

/* SCI mode: idle-line, two stop bits, no parity, 8-bit characters one at a
 * time, internal loopback, the receive interrupt on line 0. */
static void configureSCIMode(uint32_t base)
{
    LIN_enterSoftwareReset(base);
    LIN_enableSCIMode(base);
    LIN_setSCICommMode(base, LIN_COMM_SCI_IDLELINE);
    LIN_setSCIStopBits(base, LIN_SCI_STOP_TWO);
    LIN_disableSCIParity(base);
    LIN_disableMultibufferMode(base);
    LIN_setDebugSuspendMode(base, LIN_DEBUG_COMPLETE);
    LIN_setSCICharLength(base, 8U);
    LIN_setSCIFrameLength(base, 1U);
    LIN_enableIntLoopback(base);
    LIN_enableSCIInterrupt(base, LIN_INT_RX);
    LIN_setSCIInterruptLevel0(base, LIN_INT_RX);
    LIN_exitSoftwareReset(base);
}

void singlewiresciselftest_main(void *args)
{
    (void)args;
    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[LIN] SCI Loopback mode, application started ...\r\n");

    HwiP_Params hwiPrms;
    HwiP_Params_init(&hwiPrms);
    hwiPrms.intNum = APP_LIN_INTR_NUM_0;
    hwiPrms.callback = &dataRxISR;
    const int32_t status = HwiP_construct(&gLinHwiObject, &hwiPrms);
    DebugP_assert(status == SystemP_SUCCESS);

    configureSCIMode(APP_LIN_BASE_ADDR);
    LIN_enableParity(APP_LIN_BASE_ADDR);

    for (uint32_t c = 1U; c <= APP_LIN_LAST_CHAR; c++) {
        transmitChar = (uint16_t)c;
        /* Cleared before each send so the wait below sees only this character's interrupt. */
        vectorOffset = 0U;
        /* Each character waits until the receiver is idle before it is written. */
        while (!LIN_isSCIReceiverIdle(APP_LIN_BASE_ADDR)) {
        }
        LIN_writeSCICharBlocking(APP_LIN_BASE_ADDR, transmitChar);
        while (vectorOffset != LIN_VECT_RX) {
        }
    }
    /* Reset to 0 after the last character. */
    transmitChar = 0U;

    if (error != 0U) {
        DebugP_log("Test FAILED!!\r\n");
    } else {
        DebugP_log("All tests have passed!!\r\n");
    }
    HwiP_destruct(&gLinHwiObject);

    Board_driversClose();
    Drivers_close();
}
