/*
 * LIN commander frames of 1 to 8 bytes in internal loopback, driven by the
 * two LIN interrupt lines: the received identifier on line 0 (interrupt 26),
 * transmit and receive on line 1 (interrupt 27).
 */
#include <stdint.h>

#include <drivers/lin/lin.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "config.h"

#define APP_LIN_BASE_ADDR (LIN_BASE_ADDR)
#define APP_LIN_INTR_NUM_0 (26U)
#define APP_LIN_INTR_NUM_1 (27U)
#define APP_LIN_FRAME_MAX (8U)
/* Identifiers are length + 16: frames 1 to 8 use 0x11 to 0x18 before parity is added. */
#define APP_LIN_ID_BASE (16U)
#define APP_LIN_RESULT_PASS (0xABCDU)
#define APP_LIN_RESULT_FAIL (0xFFFFU)

static HwiP_Object gLinHwiObject0;
static HwiP_Object gLinHwiObject1;
/* The first byte is incremented before each frame, so frame 1 sends 0x12 and frame 8 sends 0x19;
   the other bytes stay fixed. */
static uint16_t txData[APP_LIN_FRAME_MAX] = {0x11U, 0x34U, 0x56U, 0x78U, 0x9AU, 0xABU, 0xCDU, 0xEFU};
/* Refilled with 0xFF before each frame, so a byte that never arrives shows as a mismatch unless
   0xFF was sent. */
static uint16_t rxData[APP_LIN_FRAME_MAX];
volatile uint16_t result = 0U;
/* Entry counts of the two handlers. */
volatile uint32_t level0Count = 0U;
volatile uint32_t level1Count = 0U;
/* Set by the handlers and awaited in this order by the main loop: identifier, transmit, receive. */
volatile uint32_t IDMatchInterrupt = 0U;
volatile uint32_t txReadyInterrupt = 0U;
volatile uint32_t rxReadyInterrupt = 0U;

static void level0ISR(void *args)
{
    (void)args;
    level0Count++;
    /* Reading the identifier vector acknowledges it. */
    for (uint16_t v = LIN_getInterruptLine0Offset(APP_LIN_BASE_ADDR); v != LIN_VECT_NONE;
         v = LIN_getInterruptLine0Offset(APP_LIN_BASE_ADDR)) {
        /* Only the identifier vector sets a flag; any other line-0 vector is read and dropped. */
        if (v == LIN_VECT_ID) {
            IDMatchInterrupt = 1U;
        }
    }
}

static void level1ISR(void *args)
{
    (void)args;
    /* Every pending line-1 source is served before returning; reading LIN_VECT_NONE ends the loop. */
    for (uint16_t v = LIN_getInterruptLine1Offset(APP_LIN_BASE_ADDR); v != LIN_VECT_NONE;
         v = LIN_getInterruptLine1Offset(APP_LIN_BASE_ADDR)) {
        if (v == LIN_VECT_TX) {
            /* The transmitter is off while the TX flag is cleared and on again afterwards. */
            LIN_disableDataTransmitter(APP_LIN_BASE_ADDR);
            txReadyInterrupt = 1U;
            LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, LIN_INT_TX);
            LIN_enableDataTransmitter(APP_LIN_BASE_ADDR);
        } else if (v == LIN_VECT_RX) {
            rxReadyInterrupt = 1U;
            LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, LIN_INT_RX);
        } else {
            /* Only transmit and receive are routed to this line. */
        }
    }
    level1Count++;
}

static void registerInterrupt(HwiP_Object *object, uint32_t intNum, void (*isr)(void *))
{
    HwiP_Params hwiPrms;
    HwiP_Params_init(&hwiPrms);
    hwiPrms.intNum = intNum;
    hwiPrms.callback = isr;
    const int32_t status = HwiP_construct(object, &hwiPrms);
    DebugP_assert(status == SystemP_SUCCESS);
}

static void logBytes(const uint16_t *data, uint32_t length)
{
    for (uint32_t i = 0U; i < length; i++) {
        DebugP_log("%X ", (unsigned)data[i]);
    }
}

void singlewireselftestirq_main(void *args)
{
    (void)args;
    uint32_t error = 0U;

    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("[LIN] Loopback Interrupt mode, application started ...\r\n");
    registerInterrupt(&gLinHwiObject0, APP_LIN_INTR_NUM_0, &level0ISR);
    registerInterrupt(&gLinHwiObject1, APP_LIN_INTR_NUM_1, &level1ISR);
    LIN_enableParity(APP_LIN_BASE_ADDR);

    /* Frames of 1 to 8 bytes, one per pass. */
    for (uint16_t length = 1U; length <= APP_LIN_FRAME_MAX; length++) {
        IDMatchInterrupt = 0U;
        txReadyInterrupt = 0U;
        rxReadyInterrupt = 0U;
        /* E.g. length 3 gives identifier 0x13, with its parity bits added by LIN_generateParityID. */
        const uint16_t id = LIN_generateParityID((uint16_t)(length + APP_LIN_ID_BASE));
        txData[0]++;
        for (uint32_t i = 0U; i < APP_LIN_FRAME_MAX; i++) {
            rxData[i] = 0xFFU;
        }
        DebugP_log("[LIN] Transmitted : ");
        logBytes(txData, length);
        DebugP_log("\r\n");
        LIN_setFrameLength(APP_LIN_BASE_ADDR, length);
        LIN_sendData(APP_LIN_BASE_ADDR, txData);
        /* Written last: in commander mode writing the identifier sends the header, so length and
           data must already be in place. */
        LIN_setIDByte(APP_LIN_BASE_ADDR, id);

        /* Each flag is awaited then cleared before the next one is awaited. */
        while (IDMatchInterrupt == 0U) {
        }
        IDMatchInterrupt = 0U;
        while (txReadyInterrupt == 0U) {
        }
        txReadyInterrupt = 0U;
        while (rxReadyInterrupt == 0U) {
        }
        rxReadyInterrupt = 0U;

        /* Only the first length bytes are compared and printed. */
        LIN_getData(APP_LIN_BASE_ADDR, rxData);
        for (uint32_t i = 0U; i < length; i++) {
            if (rxData[i] != txData[i]) {
                error++;
            }
        }
        DebugP_log("[LIN] Received    : ");
        logBytes(rxData, length);
        DebugP_log("\r\n[LIN] \n");
    }

    /* 0xABCD when every byte matched, 0xFFFF otherwise. */
    if (error != 0U) {
        result = APP_LIN_RESULT_FAIL;
        DebugP_log("[LIN] Test FAILED!!\r\n");
    } else {
        result = APP_LIN_RESULT_PASS;
        DebugP_log("[LIN] All tests have passed!!\r\n");
    }
    /* Handlers are removed before the drivers close. */
    HwiP_destruct(&gLinHwiObject0);
    HwiP_destruct(&gLinHwiObject1);

    Board_driversClose();
    Drivers_close();
}
