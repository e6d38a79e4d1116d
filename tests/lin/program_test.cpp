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
#include "hw_access.h"
#include "sim/cpu.h"
#include "sim/models/lin.h"
#include "sim/settings.h"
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

// One bit at the peer programs' rate (prescaler 130, no divider) at 40 MHz.
[[maybe_unused]] const sim::Time kPeerBit = sim::time_of_clock_tick(16u * 131u, 40000000u);

// The node's settings, then a run of `body` after the reset that sees them.
[[maybe_unused]] void runWithNodeSettings(const char *const *assignments, void (*body)())
{
    sim::settings_clear();
    std::string error;
    for (const char *const *a = assignments; *a != nullptr; a++) {
        ASSERT_TRUE(sim::settings_set_assignment(*a, &error)) << error;
    }
    sim::testing::run_on_core(body);
    sim::settings_clear();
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
    // The match flag waited on is cleared with the identifier flag.
    EXPECT_EQ(HW_RD_REG32_RAW(LIN_BASE_ADDR + 0x1CU) & 0x6000u, 0u);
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

#if defined(PROGRAM_SINGLEWIREPEER)
// The node on the bus takes eight frames, each whole before the next header:
// identifiers 0x11 to 0x18 with parity, 1 to 8 bytes of txData, classic
// checksums (the node checks parity and checksum of each).
SIM_TEST(Singlewirepeer, EightFramesReachTheNodeOneAfterAnother)
{
    const std::string log = runProgram(singlewirepeer_main);
    EXPECT_TRUE(has(log, "[LIN] : New Data Sent = ef\r\nAll tests have passed!!\r\n")) << log;
    EXPECT_EQ(result, 0xABCDu);
    const uint8_t pids[8] = {0x11, 0x92, 0xD3, 0x14, 0x55, 0xD6, 0x97, 0xD8};
    const uint8_t data[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xAB, 0xCD, 0xEF};
    const std::vector<sim::lin::Frame> &frames = sim::lin::bus_frames();
    ASSERT_EQ(frames.size(), 8u);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(frames[i].pid, pids[i]) << "frame " << i;
        ASSERT_EQ(frames[i].length, i + 1u) << "frame " << i;
        for (uint32_t n = 0; n <= i; n++) {
            EXPECT_EQ(frames[i].data[n], data[n]) << "frame " << i << " byte " << n;
        }
        EXPECT_EQ(frames[i].checksum, sim::lin::checksum(data, i + 1u, false, pids[i])) << "frame " << i;
        if (i > 0) {
            // Header (break, delimiter, sync, identifier) and response at the bus rate.
            const sim::Time frame = (34u + (i + 2u) * 10u) * kPeerBit;
            EXPECT_GE(frames[i].end - frames[i - 1].end, frame) << "frame " << i << " overlaps its predecessor";
        }
    }
}

// A node that cannot take the module's frames stops the run, naming why.
TEST(Singlewirepeer, ANodeThatCannotTakeTheFramesStopsTheRun)
{
    const struct {
        const char *setting;
        const char *reason;
    } cases[] = {
        {"lin.node.enhanced=1", "enhanced checksum 0x.. of identifier 0x11 from the module, expected"},
        {"lin.node.baud=15000", "more than 2 % from the bus"},
    };
    for (const auto &c : cases) {
        const char *const settings[] = {c.setting, nullptr};
        EXPECT_EXIT(runWithNodeSettings(settings, [] { (void)runProgram(singlewirepeer_main); }),
                    ::testing::ExitedWithCode(72), c.reason)
            << c.setting;
    }
}
#endif

#if defined(PROGRAM_SINGLEWIREPEERRESPONDER)
namespace {
// The responses the module sent the node, by identifier.
void expectResponse(uint8_t id, std::vector<uint8_t> bytes)
{
    for (const sim::lin::Frame &f : sim::lin::bus_frames()) {
        if ((f.pid & 0x3Fu) == id) {
            ASSERT_EQ(f.length, bytes.size()) << "identifier " << int(id);
            EXPECT_EQ(std::vector<uint8_t>(f.data, f.data + f.length), bytes) << "identifier " << int(id);
            return;
        }
    }
    ADD_FAILURE() << "no frame with identifier " << int(id);
}
}  // namespace

// The node's schedule: three requests answered from the table, three frames
// received, the sleep command, the wake-up, and identifier 0x12 to end.
SIM_TEST(Singlewirepeerresponder, AnswersTheCommanderFromItsTable)
{
    const std::string log = runProgram(singlewirepeerresponder_main);
    for (const char *line : {
             "[ LIN RESPONDER ] Request 0x23h(ID) response frame sent 12 34 56 78 \r\n",
             "[ LIN RESPONDER ] Request 0x15h(ID) response frame sent 15 76 98 45 FA FE \r\n",
             "[ LIN RESPONDER ] New Frame Received 0x1E(ID) 1E 01 02 03 04 05 06 07 \r\n",
             "[ LIN RESPONDER ] New Frame Received 0x3C(ID) 00 FF FF FF FF FF FF FF \r\n[ LIN RESPONDER ] Sleep "
             "Frame Received. Going to sleep ...\r\n",
             "[ LIN RESPONDER ] Wakeup detected. Lin now active.\r\n",
             "[ LIN RESPONDER ] New Frame Received 0x12(ID) 12 34 \r\n[ LIN RESPONDER ] \r\n[ LIN RESPONDER ] All "
             "tests have PASSED!!\r\n",
         }) {
        EXPECT_TRUE(has(log, line)) << line << "\n" << log;
    }
    EXPECT_FALSE(has(log, "ERROR")) << log;
    EXPECT_EQ(result, 0xABCDu);
    expectResponse(0x23, {0x12, 0x34, 0x56, 0x78});
    expectResponse(0x30, {0x30, 0xA4, 0xD3, 0xCC, 0xF4, 0x67, 0xFF, 0x7D});
    expectResponse(0x15, {0x15, 0x76, 0x98, 0x45, 0xFA, 0xFE});
}

// An identifier in no table row: the responder says so and stops.
TEST(Singlewirepeerresponder, AnUnknownIdentifierEndsTheLoop)
{
    const char *const settings[] = {"lin.node.unknown_id=0x01", nullptr};
    runWithNodeSettings(settings, [] {
        const std::string log = runProgram(singlewirepeerresponder_main);
        EXPECT_TRUE(has(log, "[ LIN RESPONDER ] Unknown ID Received 0x01h \r\n[ LIN RESPONDER ] \n[ LIN RESPONDER ] "
                             "All tests have PASSED!!\r\n"))
            << log;
        EXPECT_FALSE(has(log, "0x12(ID)")) << log;
    });
}

// A node whose frames to the module carry wrong checksums: each of the five
// is reported as a checksum error, and the responder waits on, as the exit
// frame never arrives whole (the run ends at the time limit, its log shown).
TEST(Singlewirepeerresponder, WrongChecksumsAreReported)
{
    const char *const settings[] = {"lin.node.bad_checksum=1", nullptr};
    EXPECT_EXIT(runWithNodeSettings(settings,
                                    [] {
                                        sim::cpu::set_time_limit(sim::milliseconds(600));
                                        (void)runProgram(singlewirepeerresponder_main);
                                    }),
                ::testing::ExitedWithCode(70),
                "(ERROR : Checksum error(.|\n)*){5}virtual-time limit");
}
#endif
