/*
 * Sets up the UART driver tests. The generated tables tie one UART instance to the device's UART1
 * and give one EDMA instance, and the DMA back end pointer links the EDMA transfer path into the
 * driver. start() brings up interrupts and clocks, opens EDMA instance 0 and then initialises the
 * UART driver, so a test can open a UART straight after it. params() builds open parameters for
 * the chosen modes, and console() and waitUs() reach the simulated peer and virtual time.
 */
#include "uart_test_config.h"

#include <drivers/edma/edma.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"

// The program's generated tables, as every example program has them.
UART_Attrs gUartAttrs[1] = {{0x57F7F000u, 40000000u}};
UART_Object gUartObjects[1];
UART_Config gUartConfig[1] = {{&gUartAttrs[0], &gUartObjects[0]}};
uint32_t gUartConfigNum = 1;

EDMA_Attrs gEdmaAttrs[1];
EDMA_Object gEdmaObjects[1];
EDMA_Config gEdmaConfig[1] = {{&gEdmaAttrs[0], &gEdmaObjects[0]}};
uint32_t gEdmaConfigNum = 1;

// The tests transfer by DMA too: the DMA back end is linked, as a DMA
// program's configuration links it.
extern "C" int32_t (*const gUartDmaBackEnd)(UART_Handle, uint32_t) = UART_edmaChannelConfig;

namespace uarttest {

void start(bool edmaInterrupt)
{
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_UART1, 0), 0);
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_EDMA, 0), 0);
    ASSERT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_UART1, SOC_RcmPeripheralClockSource_OSC_CLK,
                                          40000000u),
              0);

    EDMA_Attrs &a = gEdmaAttrs[0];
    // Value-initialises the attributes before filling them, so any field not set below is zero and
    // a second start() keeps nothing from the previous test.
    a = EDMA_Attrs{};
    a.baseAddr = 0x56000000u;
    a.compIntrNumber = 31u;
    a.intrAggEnableAddr = 0x56060214u;
    a.intrAggEnableMask = 0x1FDu;
    a.intrAggStatusAddr = 0x56060218u;
    a.intrAggClearMask = 0x2u;
    a.initPrms.regionId = 0u;
    a.initPrms.queNum = 0u;
    a.initPrms.initParamSet = 0u;
    // Every bit is set in each ownership mask (DMA channels, TCCs, parameter sets).
    a.initPrms.ownResource.dmaCh[0] = a.initPrms.ownResource.dmaCh[1] = 0xFFFFFFFFu;
    a.initPrms.ownResource.qdmaCh = 0xFFu;
    a.initPrms.ownResource.tcc[0] = a.initPrms.ownResource.tcc[1] = 0xFFFFFFFFu;
    for (uint32_t &w : a.initPrms.ownResource.paramSet) {
        w = 0xFFFFFFFFu;
    }
    a.initPrms.reservedDmaCh[0] = 1u;
    EDMA_init();
    EDMA_Params ep;
    ep.intrEnable = edmaInterrupt ? 1u : 0u;
    ASSERT_NE(EDMA_open(0, &ep), nullptr);

    UART_init();
    // Drops anything the console received before this point, so each test sees only output written
    // after start().
    console().clear_output();
}

UART_Params params(uint32_t transferMode, uint32_t readMode, uint32_t writeMode)
{
    UART_Params p;
    UART_Params_init(&p);
    p.transferMode = transferMode;
    p.readMode = readMode;
    p.writeMode = writeMode;
    p.intrNum = 78u;
    p.intrPriority = 7u;
    // Only DMA mode names EDMA instance 0, the one start() opens; the other modes get the all-ones
    // value.
    p.edmaInst = (transferMode == UART_XFER_MODE_DMA) ? 0u : 0xFFFFFFFFu;
    p.rxEvtNum = 34u;
    p.txEvtNum = 35u;
    return p;
}

sim::ConsolePeer &console() { return sim::uarts::console(1); }

void waitUs(uint32_t us) { ClockP_usleep(us); }

}  // namespace uarttest
