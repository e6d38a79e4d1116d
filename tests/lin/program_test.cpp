// The LIN example programs' entry functions on the simulated device, inside a
// stand-in of the program frame (the program's own LIN set-up of System_init,
// the module clock at 40 MHz, the entry function in an RTOS task), judged by
// their log, their results and the frames and characters the module sent.
#include <string>

#include <drivers/lin/lin.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>

#include "config.h"
#include "dpl_harness.h"
#include "sim/models/lin.h"
#include "sim/testing.h"

extern "C" {
#if defined(PROGRAM_SINGLEWIRESCISELFTEST)
extern volatile uint32_t rxCount;
extern volatile uint32_t error;
#else
extern volatile uint16_t result;
#endif

void Drivers_open(void) {}
void Drivers_close(void) {}
int32_t Board_driversOpen(void) { return 0; }
void Board_driversClose(void) {}
}

namespace {

void (*gEntry)(void *);
void runEntry() { gEntry(nullptr); }

std::string runProgram(void (*entry)(void *))
{
    (void)SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_LIN, 0U);
    (void)SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralClockSource_OSC_CLK,
                                      40000000U);
    // The LIN set-up System_init does for this program.
    const uint32_t base = LIN_BASE_ADDR;
    LIN_initModule(base);
    CONFIG_LIN_SETUP
    gEntry = entry;
    rtos::runInTask(runEntry);
    return rtos::output();
}

bool has(const std::string &log, const char *text) { return log.find(text) != std::string::npos; }

// The frames of lengths 1 to 8 the self tests send: identifiers 0x11 to 0x18
// with parity, the first byte counting up from 0x12.
[[maybe_unused]] void expectSelfTestFrames()
{
    const uint8_t pids[8] = {0x11, 0x92, 0xD3, 0x14, 0x55, 0xD6, 0x97, 0xD8};
    const uint8_t rest[7] = {0x34, 0x56, 0x78, 0x9A, 0xAB, 0xCD, 0xEF};
    const std::vector<sim::lin::Frame> &frames = sim::lin::frames();
    ASSERT_EQ(frames.size(), 8u);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(frames[i].pid, pids[i]) << "frame " << i;
        EXPECT_EQ(frames[i].length, i + 1u) << "frame " << i;
        EXPECT_EQ(frames[i].data[0], 0x12u + i) << "frame " << i;
        for (uint32_t n = 1; n <= i; n++) {
            EXPECT_EQ(frames[i].data[n], rest[n - 1]) << "frame " << i << " byte " << n;
        }
        // The set-up's enhanced checksum.
        EXPECT_EQ(frames[i].checksum, sim::lin::checksum(frames[i].data, i + 1u, true, pids[i])) << "frame " << i;
    }
}

}  // namespace

#if defined(PROGRAM_SINGLEWIRESCISELFTEST)
SIM_TEST(Singlewiresciselftest, EveryCharacterComesBackThroughTheReceiveInterrupt)
{
    const std::string log = runProgram(singlewiresciselftest_main);
    EXPECT_TRUE(has(log, "[LIN] SCI Loopback mode, application started ...\r\nAll tests have passed!!\r\n")) << log;
    EXPECT_EQ(rxCount, 255u);
    EXPECT_EQ(error, 0u);
    const std::vector<sim::lin::Character> &chars = sim::lin::characters();
    ASSERT_EQ(chars.size(), 255u);
    for (uint32_t i = 0; i < chars.size(); i++) {
        EXPECT_EQ(chars[i].value, i + 1u);
    }
}
#endif

#if defined(PROGRAM_SINGLEWIRESELFTESTPOLL)
SIM_TEST(Singlewireselftestpoll, EightFramesComeBackUnchanged)
{
    const std::string log = runProgram(singlewireselftestpoll_main);
    EXPECT_TRUE(has(log, "[LIN] Loopback Polling mode, application started ...\r\nAll tests have passed!!\r\n"))
        << log;
    EXPECT_EQ(result, 0xABCDu);
    expectSelfTestFrames();
}
#endif

#if defined(PROGRAM_SINGLEWIRESELFTESTIRQ)
SIM_TEST(Singlewireselftestirq, EightFramesComeBackThroughBothLines)
{
    const std::string log = runProgram(singlewireselftestirq_main);
    EXPECT_TRUE(has(log, "[LIN] Transmitted : 12 \r\n[LIN] Received    : 12 \r\n[LIN] \n")) << log;
    EXPECT_TRUE(has(log, "[LIN] Received    : 19 34 56 78 9A AB CD EF \r\n[LIN] \n[LIN] All tests have passed!!\r\n"))
        << log;
    EXPECT_EQ(result, 0xABCDu);
    expectSelfTestFrames();
}
#endif
