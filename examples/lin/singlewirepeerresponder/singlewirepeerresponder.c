/*
 * LIN responder on the bus: an external commander's headers are answered
 * from a frame table inside the line-0 interrupt (identifier vector); the
 * program prints what was received and sent, goes to sleep on the sleep
 * command, reports the wake-up and the errors of line 1, and ends when the
 * commander sends identifier 0x12 or an identifier the table does not know.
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
#define APP_LIN_INTR_NUM_1 (27U)
#define APP_LIN_INTR_PRI_0 (5U)
#define APP_LIN_INTR_PRI_1 (6U)
#define APP_LIN_FRAME_MAX (8U)
/* Marks nothing pending in rxReceivedID, txDoneID and ignoreID; a masked identifier is at most
   0x3F, so it can never equal 0xFF. */
#define APP_LIN_NONE (0xFFU)
/* A frame with this identifier sends the module to sleep only when its eight bytes also equal
   lin_sleepFrame; the table lists it as an 8-byte RX row. */
#define APP_LIN_SLEEP_ID (0x3CU)
/* Receiving this identifier's response sets exitFlag; its table row is RX with 2 bytes, so the
   commander supplies the data. */
#define APP_LIN_EXIT_ID (0x12U)
#define APP_LIN_RESULT_PASS (0xABCDU)
#define APP_LIN_RESULT_FAIL (0xFFFFU)

/* The flags the line-1 handler acknowledges, one per error vector. */
#define APP_LIN_FLAG_OE (0x02000000U)  /* overrun, vector 9 */
#define APP_LIN_FLAG_FE (0x04000000U)  /* framing, vector 6 */
#define APP_LIN_FLAG_NRE (0x08000000U) /* no response, vector 13 */
#define APP_LIN_FLAG_CE (0x20000000U)  /* checksum, vector 8 */
#define APP_LIN_FLAG_BE (0x80000000U)  /* bit error, vector 10 */

/* RX means the commander sends the response and this node receives it; TX means this node sends
   transmitData; IGNORE rows are passed over as if absent. */
typedef enum {
    LIN_RESPONSE_RX = 0,
    LIN_RESPONSE_TX = 1,
    LIN_RESPONSE_IGNORE = 2,
} linResponseType_t;

typedef struct {
    uint16_t ID;
    linResponseType_t responseType;
    /* Response length in bytes, 1 to 8; it is written to the frame length register and also bounds
       the bytes the main loop prints. */
    uint8_t datalength;
    /* Read only for TX rows; RX rows leave it zero. */
    uint16_t transmitData[APP_LIN_FRAME_MAX];
} linFrameProcessStruct_s;

#define APP_LIN_TABLE_ROWS (8U)

/* Searched front to back by masked identifier; the first non-IGNORE match wins, so a later row
   with the same identifier would never be reached. */
static const linFrameProcessStruct_s linFrameDatabase[APP_LIN_TABLE_ROWS] = {
    {0x23U, LIN_RESPONSE_TX, 4U, {0x12U, 0x34U, 0x56U, 0x78U}},
    {0x30U, LIN_RESPONSE_TX, 8U, {0x30U, 0xA4U, 0xD3U, 0xCCU, 0xF4U, 0x67U, 0xFFU, 0x7DU}},
    {0x15U, LIN_RESPONSE_TX, 6U, {0x15U, 0x76U, 0x98U, 0x45U, 0xFAU, 0xFEU}},
    {0x3CU, LIN_RESPONSE_RX, 8U, {0U}},
    {0x1AU, LIN_RESPONSE_RX, 3U, {0U}},
    {0x1EU, LIN_RESPONSE_RX, 8U, {0U}},
    {0x2FU, LIN_RESPONSE_RX, 5U, {0U}},
    {0x12U, LIN_RESPONSE_RX, 2U, {0U}},
};

/* Compared entry by entry with rxData by isSleepFrame: a first byte 0x00 followed by seven 0xFF. */
static const uint16_t lin_sleepFrame[APP_LIN_FRAME_MAX] = {0x00U, 0xFFU, 0xFFU, 0xFFU, 0xFFU, 0xFFU, 0xFFU, 0xFFU};

static HwiP_Object gLinHwiObject0;
static HwiP_Object gLinHwiObject1;
/* Filled by LIN_getData in the main loop, never inside an interrupt. */
static uint16_t rxData[APP_LIN_FRAME_MAX];

/* Set by the identifier interrupt for an RX row and cleared by the main loop after printing; while
   set, the loop waits for rxDataReady. */
volatile uint8_t rxReceivedID = APP_LIN_NONE;
/* Set when a TX row's response has been loaded; the main loop prints it using txIndex and then
   clears it. */
volatile uint8_t txDoneID = APP_LIN_NONE;
/* Set when a header matched no row; level1ISR clears it on the resulting no-response error, and
   the main loop stops if it still sees it. */
volatile uint8_t ignoreID = APP_LIN_NONE;
/* Set when the response of rxReceivedID has been received: the identifier
 * arrives with the header, the data only at the frame's end. */
volatile uint8_t rxDataReady = 0U;
volatile uint8_t exitFlag = 0U;
volatile uint8_t wakeupInterruptFlag = 0U;
/* Last line-1 vector, or 0 after an unknown identifier's no-response error was handled; the main
   loop logs any nonzero value and counts it as one error. */
volatile uint32_t linErrorFlag = 0U;
volatile uint32_t vectorOffset = 0U;
volatile uint32_t vectorOffsetErr = 0U;
/* Length of the last matched row, TX or RX; the main loop uses it as the number of bytes to print. */
volatile uint8_t sentFrameLength = 0U;
volatile uint16_t txIndex = 0U;
/* 0xABCD when no line-1 error was counted, 0xFFFF otherwise. */
volatile uint16_t result = 0U;

/* The first TX or RX row of the received identifier answers the header. */
static void lin_process_frames(uint8_t pid)
{
    /* The top two bits of the received byte are the parity bits of a LIN protected identifier;
       masking leaves 0 to 0x3F, e.g. 0x92 & 0x3F = 0x12, the exit identifier. */
    const uint8_t id = (uint8_t)(pid & 0x3FU);
    for (uint16_t row = 0U; row < APP_LIN_TABLE_ROWS; row++) {
        const linFrameProcessStruct_s *frame = &linFrameDatabase[row];
        if (frame->ID != id || frame->responseType == LIN_RESPONSE_IGNORE) {
            continue;
        }
        sentFrameLength = frame->datalength;
        /* For a TX row this sets how many bytes are sent; for an RX row, how many are expected
           from the commander. */
        LIN_setFrameLength(APP_LIN_BASE_ADDR, frame->datalength);
        if (frame->responseType == LIN_RESPONSE_TX) {
            /* The response is loaded inside the identifier interrupt so it is ready right after
               the header; txDoneID and txIndex only tell the main loop what to print. */
            LIN_sendData(APP_LIN_BASE_ADDR, frame->transmitData);
            txDoneID = id;
            txIndex = row;
        } else {
            /* rxDataReady is cleared before rxReceivedID is set, so the main loop cannot pair this
               identifier with the previous frame's ready flag. */
            rxDataReady = 0U;
            rxReceivedID = id;
        }
        break;
    }
    /* Both markers are still APP_LIN_NONE only when no row matched and the main loop has already
       cleared the previous frame's marker; then the identifier is recorded as unknown. */
    if (txDoneID == APP_LIN_NONE && rxReceivedID == APP_LIN_NONE) {
        ignoreID = id;
    }
}

static void level0ISR(void *args)
{
    (void)args;
    /* Each read returns one pending line-0 source; the loop reads again until LIN_VECT_NONE, so
       sources raised together are all served in one entry. */
    vectorOffset = LIN_getInterruptLine0Offset(APP_LIN_BASE_ADDR);
    while (vectorOffset != LIN_VECT_NONE) {
        if (vectorOffset == LIN_VECT_WAKEUP) {
            LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, LIN_INT_WAKEUP);
            wakeupInterruptFlag = 1U;
        } else if (vectorOffset == LIN_VECT_ID) {
            /* The received protected identifier goes to the table lookup, which loads or expects
               the response and sets the main loop's markers. */
            lin_process_frames((uint8_t)LIN_getRxIdentifier(APP_LIN_BASE_ADDR));
        } else if (vectorOffset == LIN_VECT_RX) {
            LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, LIN_INT_RX);
            /* The RX vector marks the end of the response, so the data for rxReceivedID can now be
               read by the main loop. */
            rxDataReady = 1U;
        } else if (vectorOffset == LIN_VECT_TX) {
            /* The transmitter is switched off while the TX flag is cleared and on again
               afterwards, the same order level1ISR in singlewireselftestirq.c uses. */
            LIN_disableDataTransmitter(APP_LIN_BASE_ADDR);
            LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, LIN_INT_TX);
            LIN_enableDataTransmitter(APP_LIN_BASE_ADDR);
        } else {
            /* Sources routed elsewhere are not expected here. */
        }
        vectorOffset = LIN_getInterruptLine0Offset(APP_LIN_BASE_ADDR);
    }
}

static void level1ISR(void *args)
{
    (void)args;
    vectorOffsetErr = LIN_getInterruptLine1Offset(APP_LIN_BASE_ADDR);
    switch (vectorOffsetErr) {
    case LIN_VECT_NRE:
        LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, APP_LIN_FLAG_NRE);
        /* An unknown identifier gets no answer, so its header ends in a no-response error; this
           case resets the module and stores 0, so the error is not counted. */
        if (ignoreID != APP_LIN_NONE) {
            /* Nobody answers an identifier the table does not know. */
            ignoreID = APP_LIN_NONE;
            vectorOffsetErr = 0U;
            LIN_performSoftwareReset(APP_LIN_BASE_ADDR);
        }
        break;
    case LIN_VECT_CE:
        LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, APP_LIN_FLAG_CE);
        break;
    case LIN_VECT_FE:
        LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, APP_LIN_FLAG_FE);
        break;
    case LIN_VECT_OE:
        LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, APP_LIN_FLAG_OE);
        break;
    case LIN_VECT_BE:
        LIN_clearInterruptStatus(APP_LIN_BASE_ADDR, APP_LIN_FLAG_BE);
        break;
    default:
        break;
    }
    /* Every other vector, handled by a case or not, reaches the main loop as an error. */
    linErrorFlag = vectorOffsetErr;
}

/* Constructs one HwiP interrupt object; a failed construction is caught by the assertion. */
static void registerIsr(HwiP_Object *obj, uint32_t intNum, uint8_t priority, HwiP_FxnCallback fxn)
{
    HwiP_Params hwiPrms;
    HwiP_Params_init(&hwiPrms);
    hwiPrms.intNum = intNum;
    hwiPrms.priority = priority;
    hwiPrms.callback = fxn;
    const int32_t status = HwiP_construct(obj, &hwiPrms);
    DebugP_assert(status == SystemP_SUCCESS);
}

/* Vectors with no case of their own are printed as an unknown error with their number in hex. */
static void logError(uint32_t vector)
{
    DebugP_log("[ LIN RESPONDER ] ERROR : ");
    switch (vector) {
    case LIN_VECT_ISFE:
        DebugP_log("Inconsistent Sync Field error\r\n");
        break;
    case LIN_VECT_PE:
        DebugP_log("Parity error\r\n");
        break;
    case LIN_VECT_PBE:
        DebugP_log("Physical Bus error\r\n");
        break;
    case LIN_VECT_FE:
        DebugP_log("Framing error\r\n");
        break;
    case LIN_VECT_CE:
        DebugP_log("Checksum error\r\n");
        break;
    case LIN_VECT_OE:
        DebugP_log("Overrun error\r\n");
        break;
    case LIN_VECT_BE:
        DebugP_log("Bit error\r\n");
        break;
    case LIN_VECT_NRE:
        DebugP_log("No Response error\r\n");
        break;
    default:
        DebugP_log("Unknown error %X\r\n", (unsigned)vector);
        break;
    }
}

/* Both the identifier and all eight bytes must match: a 0x3C frame reading 0x00 then seven 0xFF is
   the sleep command, any other 0x3C frame is only printed. */
static bool isSleepFrame(uint8_t id)
{
    if (id != APP_LIN_SLEEP_ID) {
        return false;
    }
    for (uint32_t i = 0U; i < APP_LIN_FRAME_MAX; i++) {
        if (rxData[i] != lin_sleepFrame[i]) {
            return false;
        }
    }
    return true;
}

void singlewirepeerresponder_main(void *args)
{
    (void)args;
    uint32_t errors = 0U;

    Drivers_open();
    (void)Board_driversOpen();

    DebugP_log("\033[2J\033[;H\r\n");
    DebugP_log("[ LIN RESPONDER ] LIN External Responder Interrupts, application started ...\r\n");
    DebugP_log("[ LIN RESPONDER ] \r\n");

    /* The handlers are constructed before the module leaves software reset below, so the first
       header already finds level0ISR. */
    registerIsr(&gLinHwiObject0, APP_LIN_INTR_NUM_0, APP_LIN_INTR_PRI_0, &level0ISR);
    registerIsr(&gLinHwiObject1, APP_LIN_INTR_NUM_1, APP_LIN_INTR_PRI_1, &level1ISR);

    /* Multibuffer mode, baud rate and checksum compare are changed between entering and leaving
       software reset, as CONFIG_LIN_SETUP does. */
    LIN_enterSoftwareReset(APP_LIN_BASE_ADDR);
    LIN_enableMultibufferMode(APP_LIN_BASE_ADDR);
    LIN_disableAutomaticBaudrate(APP_LIN_BASE_ADDR);
    /* Must equal the commander's prescaler in singlewirepeer.c (130, 0) so both nodes use one bit
       rate. */
    LIN_setBaudRatePrescaler(APP_LIN_BASE_ADDR, 130U, 0U);
    LIN_triggerChecksumCompare(APP_LIN_BASE_ADDR);
    LIN_exitSoftwareReset(APP_LIN_BASE_ADDR);

    while (exitFlag == 0U) {
        /* Both are needed: rxReceivedID arrives with the header, while rxDataReady waits for the
           data at the frame's end. */
        if (rxReceivedID != APP_LIN_NONE && rxDataReady != 0U) {
            const uint8_t id = rxReceivedID;
            DebugP_log("[ LIN RESPONDER ] New Frame Received 0x%02X(ID) ", id);
            LIN_getData(APP_LIN_BASE_ADDR, rxData);
            for (uint32_t i = 0U; i < sentFrameLength; i++) {
                DebugP_log("%02X ", rxData[i]);
            }
            if (isSleepFrame(id)) {
                DebugP_log("\r\n[ LIN RESPONDER ] Sleep Frame Received. Going to sleep ...");
                /* A later wake-up on the bus is reported through wakeupInterruptFlag, set in
                   level0ISR. */
                LIN_enterSleep(APP_LIN_BASE_ADDR);
            }
            DebugP_log("\r\n[ LIN RESPONDER ] \r\n");
            /* Checked after the sleep test, so the exit frame's data are still printed first. */
            if (id == APP_LIN_EXIT_ID) {
                exitFlag = 1U;
            }
            /* Both markers are cleared together so the next RX row starts from a clean pair. */
            rxReceivedID = APP_LIN_NONE;
            rxDataReady = 0U;
        }
        if (txDoneID != APP_LIN_NONE) {
            DebugP_log("[ LIN RESPONDER ] Request 0x%02Xh(ID) response frame sent ", txDoneID);
            for (uint32_t i = 0U; i < sentFrameLength; i++) {
                DebugP_log("%02X ", linFrameDatabase[txIndex].transmitData[i]);
            }
            DebugP_log("\r\n[ LIN RESPONDER ] \r\n");
            txDoneID = APP_LIN_NONE;
        }
        /* The loop ends without adding to errors, so the result then depends only on errors
           counted earlier. */
        if (ignoreID != APP_LIN_NONE) {
            DebugP_log("[ LIN RESPONDER ] Unknown ID Received 0x%02Xh \r\n", ignoreID);
            DebugP_log("[ LIN RESPONDER ] \n");
            break;
        }
        if (wakeupInterruptFlag != 0U) {
            wakeupInterruptFlag = 0U;
            DebugP_log("[ LIN RESPONDER ] Wakeup detected. Lin now active.\r\n");
        }
        if (linErrorFlag != 0U) {
            logError(linErrorFlag);
            linErrorFlag = 0U;
            /* Each logged vector adds one; a single error fails the test at the end. */
            errors++;
        }
    }

    if (errors != 0U) {
        result = APP_LIN_RESULT_FAIL;
        DebugP_log("[ LIN RESPONDER ] Test FAILED!!\r\n");
    } else {
        result = APP_LIN_RESULT_PASS;
        DebugP_log("[ LIN RESPONDER ] All tests have PASSED!!\r\n");
    }

    /* Interrupts are removed before the drivers close. */
    HwiP_destruct(&gLinHwiObject0);
    HwiP_destruct(&gLinHwiObject1);
    Board_driversClose();
    Drivers_close();
}
