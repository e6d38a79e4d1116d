/*
 * Echoes what is typed on the console UART, in the transfer mode the build
 * selects (UART_ECHO_MODE), until it has echoed one line.
 */
#include <stdio.h>
#include <string.h>

#include <drivers/edma/edma.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <drivers/uart/uart.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

/* The single UART instance's attributes, driver object and configuration entry; UART_open(0, ...)
   below picks entry 0, and gUartConfigNum = 1 gives how many entries exist. */
UART_Attrs gUartAttrs[1] = {{0x57F7F000U, 40000000U}};
UART_Object gUartObjects[1];
UART_Config gUartConfig[1] = {{&gUartAttrs[0], &gUartObjects[0]}};
#if UART_ECHO_MODE == UART_XFER_MODE_DMA
/* Links the UART's DMA back end, as a DMA program's configuration does. */
int32_t (*const gUartDmaBackEnd)(UART_Handle, uint32_t) = UART_edmaChannelConfig;
#endif
uint32_t gUartConfigNum = 1;

EDMA_Attrs gEdmaAttrs[1] = {{
    .baseAddr = 0x56000000U,
    .initPrms = {.regionId = 0U,
                 .queNum = 0U,
                 .initParamSet = 0U,
                 .ownResource = {.dmaCh = {0xFFFFFFFFU, 0xFFFFFFFFU},
                                 .qdmaCh = 0xFFU,
                                 .tcc = {0xFFFFFFFFU, 0xFFFFFFFFU},
                                 .paramSet = {0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU}},
                 .reservedDmaCh = {1U, 0U}},
    .compIntrNumber = 31U,
    .intrAggEnableAddr = 0x56060214U,
    .intrAggEnableMask = 0x1FDU,
    .intrAggStatusAddr = 0x56060218U,
    .intrAggClearMask = 0x2U,
}};
/* The EDMA driver object and configuration entry that EDMA_open(0U, ...) below uses, with
   gEdmaConfigNum giving the single entry. */
EDMA_Object gEdmaObjects[1];
EDMA_Config gEdmaConfig[1] = {{&gEdmaAttrs[0], &gEdmaObjects[0]}};
uint32_t gEdmaConfigNum = 1;

/* Static, so the one byte that every read fills and the next write sends keeps a fixed address
   across loop passes, which a DMA transfer needs. */
static char gChar;

int main(void)
{
    /* Interrupts and the tick clock are set up and enabled before any driver is opened, because
       interrupt and DMA transfers complete through interrupts. */
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    (void)SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_UART1, 0U);
    (void)SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_EDMA, 0U);
    (void)SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK,
                                      40000000U);
    /* EDMA instance 0 is opened before the UART, since a DMA-mode UART_open takes its channels
       from edmaInst 0. */
    EDMA_init();
    /* intrEnable = 1 lets DMA transfers complete through the EDMA completion interrupt. */
    EDMA_Params edmaPrms = {.intrEnable = 1U};
    (void)EDMA_open(0U, &edmaPrms);
    /* UART_init must run before UART_open below. */
    UART_init();

    UART_Params prms;
    UART_Params_init(&prms);
    /* The transfer mode is fixed by the build; the remaining fields give the UART interrupt
       number, the EDMA instance, and the receive and transmit DMA event numbers. */
    prms.transferMode = UART_ECHO_MODE;
    prms.intrNum = 78U;
    prms.edmaInst = 0U;
    prms.rxEvtNum = 34U;
    prms.txEvtNum = 35U;
    UART_Handle uart = UART_open(0U, &prms);
    /* An open failure prints a message but still returns 0. */
    if (uart == NULL) {
        printf("echo: open failed\n");
        return 0;
    }
    /* Counts each character echoed, the final '\r' included: typing "hi\r" gives 3. */
    uint32_t echoed = 0U;
    /* A do-while loop, so at least one character is read; the loop stops after echoing a carriage
       return. */
    do {
        UART_Transaction trans;
        UART_Transaction_init(&trans);
        trans.buf = &gChar;
        trans.count = 1U;
        /* A failed read prints the status and leaves the loop, so the character is not echoed. */
        if (UART_read(uart, &trans) != SystemP_SUCCESS) {
            printf("echo: read failed, status %u\n", (unsigned)trans.status);
            break;
        }
        /* The transaction is initialised again because the read updated its fields before the same
           byte is sent back. */
        UART_Transaction_init(&trans);
        trans.buf = &gChar;
        trans.count = 1U;
        (void)UART_write(uart, &trans);
        /* Counted whether or not the write succeeded, since its result is discarded. */
        echoed++;
    } while (gChar != '\r');
    /* Waits for the transmitter to drain so the last echo is on the line before close. */
    UART_flushTxFifo(uart);
    UART_close(uart);
    printf("\necho: %u characters echoed in mode %u\n", (unsigned)echoed, (unsigned)UART_ECHO_MODE);
    return 0;
}
