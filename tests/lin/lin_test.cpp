// The LIN register layer through the simulated module, and the module's
// frames, characters, checksums, timing and interrupt lines in internal
// loopback.
#include <string>
#include <vector>

#include <drivers/lin/lin.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"
#include "sim/models/lin.h"
#include "sim/settings.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kBase = LIN_BASE_ADDR;
constexpr uint32_t kLine0IntNum = 26u;
constexpr uint32_t kLine1IntNum = 27u;
// One bit of the set-up's baud rate (prescaler 96, divider 11) at 40 MHz:
// 16 x 97 + 11 clocks.
const sim::Time kBitTime = sim::time_of_clock_tick(16u * 97u + 11u, 40000000u);

sim::Bus &bus() { return sim::Machine::instance().bus(); }
uint32_t rd(uint32_t offset) { return HW_RD_REG32_RAW(kBase + offset); }

// The porting layer's interrupts and the module clock at 40 MHz.
void start()
{
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_LIN, 0), 0);
    ASSERT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_LIN, SOC_RcmPeripheralClockSource_OSC_CLK,
                                          40000000u),
              0);
}

// Sends a commander frame of `length` bytes and waits for its end.
void sendFrame(uint16_t id, const uint16_t *data, uint16_t length)
{
    LIN_setFrameLength(kBase, length);
    LIN_sendData(kBase, data);
    LIN_setIDByte(kBase, LIN_generateParityID(id));
    while (!LIN_isTxBufferEmpty(kBase)) {
    }
}

void runExpectingAssert(void (*body)(), const char *pattern)
{
    EXPECT_EXIT(sim::testing::run_on_core(body), ::testing::ExitedWithCode(65), pattern);
}

}  // namespace

TEST(LinDriver, ProtectedIdentifiers)
{
    const struct {
        uint16_t id;
        uint16_t pid;
    } cases[] = {{0x10, 0x50}, {0x11, 0x11}, {0x12, 0x92}, {0x13, 0xD3}, {0x14, 0x14}, {0x15, 0x55},
                 {0x16, 0xD6}, {0x17, 0x97}, {0x18, 0xD8}, {0x3C, 0x3C}, {0x00, 0x80}, {0x3F, 0xBF},
                 // Bits above the 6-bit identifier are masked off, never mixed into the parity bits.
                 {0x52, 0x92}, {0xFF, 0xBF}, {0x40, 0x80}};
    for (const auto &c : cases) {
        EXPECT_EQ(LIN_generateParityID(c.id), c.pid) << "identifier " << c.id;
    }
}

SIM_TEST(LinDriver, InitModuleLeavesTheDefaultSetUpReleased)
{
    start();
    LIN_initModule(kBase);
    EXPECT_EQ(rd(RGL_APP_LIN_SCIGCR0), 1u);
    // Released, LIN commander, length from the format register, debug complete,
    // enhanced checksum, responder filtering, multi-buffer, parity, RX and TX on.
    EXPECT_EQ(rd(RGL_APP_LIN_SCIGCR1), 0x03021CE4u);
    EXPECT_EQ(rd(RGL_APP_LIN_SCIGCR2), 0x00010000u);
    EXPECT_EQ(rd(RGL_APP_LIN_SCISETINT), 0u);
    EXPECT_EQ(rd(RGL_APP_LIN_BRSR), 0x0B000060u);
    EXPECT_EQ(rd(RGL_APP_LIN_MBRSR), 5000u);
    EXPECT_EQ(rd(RGL_APP_LIN_SCIFORMAT), 0u);
    EXPECT_EQ(rd(RGL_APP_LIN_LINCOMP), 0x205u);
    EXPECT_EQ(rd(RGL_APP_LIN_LINMASK), 0x00FF00FFu);
    EXPECT_EQ(rd(RGL_APP_LIN_SCIPIO0), 0x6u);
    EXPECT_EQ(rd(RGL_APP_LIN_IODFTCTRL), 0u);
}

SIM_TEST(LinDriver, FieldWritesAtTheirLimits)
{
    start();
    LIN_initModule(kBase);
    LIN_setFrameLength(kBase, 8);
    EXPECT_EQ(rd(RGL_APP_LIN_SCIFORMAT) & 0x00070000u, 0x00070000u);
    LIN_setMaximumBaudRate(kBase, 200000000u);
    EXPECT_EQ(rd(RGL_APP_LIN_MBRSR), 1808u);  // 10000 kept in 13 bits
    LIN_setBaudRatePrescaler(kBase, 0xFFFFFFu, 15u);
    EXPECT_EQ(rd(RGL_APP_LIN_BRSR), 0x0FFFFFFFu);
    LIN_setSyncFields(kBase, 7, 4);
    EXPECT_EQ(rd(RGL_APP_LIN_LINCOMP), 0x307u);
    LIN_setRxMask(kBase, 0x0F);
    LIN_setTxMask(kBase, 0xA5);
    EXPECT_EQ(rd(RGL_APP_LIN_LINMASK), 0x000F00A5u);
    LIN_setInterruptLevel1(kBase, 0x300u);
    LIN_setInterruptLevel1(kBase, 0x2000u);
    LIN_setInterruptLevel0(kBase, 0x2000u);
    EXPECT_EQ(rd(RGL_APP_LIN_SCISETINTLVL), 0x300u);
}

SIM_TEST(LinDriver, SendDataWritesByteZeroLast)
{
    start();
    LIN_initModule(kBase);
    LIN_setFrameLength(kBase, 3);
    std::vector<sim::Access> log;
    bus().set_access_log(&log);
    const uint16_t data[3] = {0x1A1, 0x2B2, 0x3C3};
    LIN_sendData(kBase, data);
    LIN_sendData(kBase, nullptr);
    bus().set_access_log(nullptr);
    std::vector<sim::Access> writes;
    for (const sim::Access &a : log) {
        if (a.is_write && a.addr - kBase < sim::lin::kSize) {
            writes.push_back(a);
        }
    }
    ASSERT_EQ(writes.size(), 3u);
    const uint32_t addr[3] = {0x75, 0x76, 0x77};
    const uint32_t value[3] = {0xC3, 0xB2, 0xA1};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(writes[i].addr, kBase + addr[i]);
        EXPECT_EQ(writes[i].size, 1u);
        EXPECT_EQ(writes[i].value, value[i]);
    }
}

TEST(LinDriver, PreconditionsStopAtTheirAssertions)
{
    const struct {
        void (*body)();
        const char *pattern;
    } cases[] = {
        {[] { LIN_setFrameLength(kBase, 0); }, "assertion stop: \\(length > 0U\\) && \\(length < 9U\\)"},
        {[] { LIN_setFrameLength(kBase, 9); }, "assertion stop: \\(length > 0U\\) && \\(length < 9U\\)"},
        {[] { LIN_setSyncFields(kBase, 8, 1); }, "assertion stop: syncBreak < 8U"},
        {[] { LIN_setSyncFields(kBase, 0, 5); }, "assertion stop: \\(delimiter >= 1U\\) && \\(delimiter < 5U\\)"},
        {[] { LIN_setBaudRatePrescaler(kBase, 96, 16); },
         "assertion stop: divider <= \\(RGL_APP_LIN_BRSR_M_MASK >> RGL_APP_LIN_BRSR_M_SHIFT\\)"},
        {[] { LIN_setBaudRatePrescaler(kBase, 0x1000000u, 0); },
         "assertion stop: prescaler <= \\(RGL_APP_LIN_BRSR_SCI_LIN_PSL_MASK \\| RGL_APP_LIN_BRSR_SCI_LIN_PSH_MASK\\)"},
        {[] { LIN_enableModule(kBase + 4u); }, "assertion stop: LIN_isBaseValid\\(base\\)"},
        {[] { LIN_initModule(0x53000100u); }, "assertion stop: LIN_isBaseValid\\(base\\)"},
        {[] { (void)LIN_getRxIdentifier(0u); }, "assertion stop: LIN_isBaseValid\\(base\\)"},
        {[] {
             LIN_initModule(kBase);
             LIN_setSCICharLength(kBase, 8);
         },
         "assertion stop: \\(HW_RD_REG32_RAW\\(base \\+ RGL_APP_LIN_SCIGCR1\\) & "
         "RGL_APP_LIN_SCIGCR1_LINMODE_MASK\\) == 0U"},
        {[] {
             LIN_initModule(kBase);
             LIN_enableSCIMode(kBase);
             LIN_writeSCICharBlocking(kBase, 0x100);
         },
         "assertion stop: data <= RGL_APP_LIN_SCITD_TD_MASK"},
    };
    for (const auto &c : cases) {
        runExpectingAssert(c.body, c.pattern);
    }
}

SIM_TEST(LinModel, LoopbackFrameIsReceivedWithItsIdentifierAndData)
{
    start();
    LIN_initModule(kBase);
    LIN_enableIntLoopback(kBase);
    const uint16_t tx[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xAB, 0xCD, 0xEF};
    const sim::Time t0 = bus().now();
    sendFrame(0x18, tx, 8);
    EXPECT_TRUE(LIN_isRxMatch(kBase));
    EXPECT_EQ(LIN_getRxIdentifier(kBase), 0xD8u);
    EXPECT_NE(rd(RGL_APP_LIN_SCIFLR) & 0x2000u, 0u);
    uint16_t rx[8] = {};
    LIN_getData(kBase, rx);
    for (uint32_t n = 0; n < 8; n++) {
        EXPECT_EQ(rx[n], tx[n]) << "byte " << n;
    }
    const std::vector<sim::lin::Frame> &frames = sim::lin::frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].pid, 0xD8u);
    EXPECT_EQ(frames[0].length, 8u);
    // Break 13 + 5, delimiter 3, sync and identifier 20, 8 data and the checksum 90.
    const sim::Time frame = 131u * kBitTime;
    EXPECT_GE(frames[0].end - t0, frame);
    EXPECT_LT(frames[0].end - t0, frame + kBitTime);
}

SIM_TEST(LinModel, ClassicAndEnhancedChecksums)
{
    start();
    LIN_initModule(kBase);
    LIN_enableIntLoopback(kBase);
    // Enhanced (the set-up's): over the protected identifier and the data.
    const uint16_t one[1] = {0x01};
    sendFrame(0x12, one, 1);  // 0x92 + 0x01 = 0x93
    // A sum past 0xFF carries around: 0xFF + 0x02 = 0x101 -> 0x02.
    LIN_enterSoftwareReset(kBase);
    LIN_setChecksumType(kBase, LIN_CHECKSUM_CLASSIC);
    LIN_exitSoftwareReset(kBase);
    const uint16_t two[2] = {0xFF, 0x02};
    sendFrame(0x12, two, 2);
    const std::vector<sim::lin::Frame> &frames = sim::lin::frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].checksum, 0x6Cu);
    EXPECT_EQ(frames[1].checksum, 0xFDu);
    EXPECT_EQ(rd(RGL_APP_LIN_SCIFLR) & 0x20000000u, 0u);  // no checksum error in loopback
}

// LIN 2.x: the diagnostic identifiers 0x3C to 0x3F take the classic checksum
// whatever type is configured; 0x3B, below them, the configured enhanced one.
SIM_TEST(LinModel, DiagnosticIdentifiersTakeTheClassicChecksum)
{
    start();
    LIN_initModule(kBase);  // enhanced
    LIN_enableIntLoopback(kBase);
    const struct {
        uint16_t id;
        uint16_t length;
        uint16_t data[8];
        uint8_t checksum;
    } cases[] = {
        {0x3B, 1, {0x01}, 0x03},  // enhanced: ~(0xFB + 0x01)
        {0x3C, 8, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00},  // the sleep command, classic
        {0x3F, 1, {0x01}, 0xFE},  // classic: ~0x01
    };
    for (const auto &c : cases) {
        sendFrame(c.id, c.data, c.length);
    }
    const std::vector<sim::lin::Frame> &frames = sim::lin::frames();
    ASSERT_EQ(frames.size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(frames[i].checksum, cases[i].checksum) << "identifier " << cases[i].id;
    }
}

namespace {
// A responder on the bus answering the node's schedule (its commander, at
// 19200 bit/s, LIN 2.x checksums), with an identifier nobody answers before
// the last frame. Per header: the flag that ended it and when, from the
// header's end.
constexpr uint8_t kUnansweredId = 0x01;
constexpr uint32_t kFlagTxReady = 0x100u;
constexpr uint32_t kFlagRxReady = 0x200u;
constexpr uint32_t kFlagNoResponse = 0x08000000u;
constexpr uint32_t kFlagChecksum = 0x20000000u;
// One bit at prescaler 130 and no divider at 40 MHz (19084 bit/s).
const sim::Time kResponderBit = sim::time_of_clock_tick(16u * 131u, 40000000u);
struct Answer {
    uint8_t id;
    uint32_t flag;
    sim::Time after;
};
std::vector<Answer> gAnswers;
uint16_t gUnansweredLength;

void answerTheSchedule()
{
    start();
    LIN_initModule(kBase);  // enhanced checksum, parity
    LIN_enterSoftwareReset(kBase);
    LIN_setLINMode(kBase, LIN_MODE_LIN_RESPONDER);
    LIN_setBaudRatePrescaler(kBase, 130u, 0u);
    LIN_exitSoftwareReset(kBase);
    // The node's schedule: requests answered here, frames it publishes.
    const struct {
        uint8_t id;
        uint16_t length;
        bool respond;
    } rows[] = {
        {0x23, 4, true},  {0x30, 8, true},  {0x15, 6, true}, {0x1A, 3, false}, {0x1E, 8, false},
        {0x2F, 5, false}, {0x3C, 8, false}, {kUnansweredId, 0, false}, {0x12, 2, false},
    };
    const uint16_t data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    gAnswers.clear();
    for (const auto &row : rows) {
        while ((rd(RGL_APP_LIN_SCIFLR) & LIN_INT_ID) == 0u) {
        }
        const sim::Time header = bus().now();
        const uint8_t id = static_cast<uint8_t>(LIN_getRxIdentifier(kBase) & 0x3Fu);
        LIN_clearInterruptStatus(kBase, LIN_INT_ID);
        // As the programs do: the length is set after the header.
        LIN_setFrameLength(kBase, row.length != 0u ? row.length : gUnansweredLength);
        if (row.respond) {
            LIN_sendData(kBase, data);
        }
        const uint32_t ends = row.respond ? kFlagTxReady : (kFlagRxReady | kFlagChecksum | kFlagNoResponse);
        uint32_t flags;
        while (((flags = rd(RGL_APP_LIN_SCIFLR)) & ends) == 0u) {
        }
        gAnswers.push_back({id, flags & ends, bus().now() - header});
        uint16_t rx[8];
        LIN_getData(kBase, rx);  // takes a received frame
        LIN_clearInterruptStatus(kBase, ends);
    }
}

void runTheSchedule(uint16_t unansweredLength)
{
    sim::settings_clear();
    std::string error;
    for (const char *a : {"lin.node.enhanced=1", "lin.node.unknown_id=0x01"}) {
        ASSERT_TRUE(sim::settings_set_assignment(a, &error)) << error;
    }
    gUnansweredLength = unansweredLength;
    sim::testing::run_on_core(answerTheSchedule);
    sim::settings_clear();
    ASSERT_EQ(gAnswers.size(), 9u);
}
}  // namespace

// A responder set to the enhanced checksum takes a LIN 2.x commander's sleep
// command (classic) and its other frames (enhanced).
TEST(LinModel, ResponderTakesTheSleepCommandWithTheClassicChecksum)
{
    runTheSchedule(8);
    for (const Answer &a : gAnswers) {
        if (a.id != kUnansweredId) {
            EXPECT_EQ(a.flag, a.id == 0x23 || a.id == 0x30 || a.id == 0x15 ? kFlagTxReady : kFlagRxReady)
                << "identifier 0x" << std::hex << int(a.id);
        }
    }
    EXPECT_EQ(gAnswers[6].id, 0x3Cu);
}

// No response: 1.4 x the nominal response of N data bytes and the checksum,
// 14 x (N + 1) bit times after the header, for the length set after it.
TEST(LinModel, NoResponseAfterOnePointFourNominalResponses)
{
    for (const uint16_t n : {1u, 4u, 8u}) {
        runTheSchedule(n);
        const Answer &a = gAnswers[7];
        EXPECT_EQ(a.id, kUnansweredId);
        EXPECT_EQ(a.flag, kFlagNoResponse) << n << " bytes";
        const sim::Time due = 14u * (n + 1u) * kResponderBit;
        EXPECT_GE(a.after + kResponderBit / 2, due) << n << " bytes";
        EXPECT_LT(a.after, due + kResponderBit / 2) << n << " bytes";
    }
}

SIM_TEST(LinModel, WrongParityRaisesTheParityErrorNotTheIdentifier)
{
    start();
    LIN_initModule(kBase);
    LIN_enableIntLoopback(kBase);
    LIN_setFrameLength(kBase, 1);
    LIN_setIDByte(kBase, 0x12);  // parity bits of 0x12 are 1 and 0: 0x92
    while (!LIN_isTxBufferEmpty(kBase)) {
    }
    const uint32_t flags = rd(RGL_APP_LIN_SCIFLR);
    EXPECT_NE(flags & 0x01000000u, 0u);
    EXPECT_EQ(flags & 0x6000u, 0u);
}

namespace {
volatile uint32_t gLine0Vector;
volatile uint32_t gLine0FlagsAfter;
volatile uint32_t gLine1Vectors[4];
volatile uint32_t gLine1Count;
volatile uint32_t gRxChar;
volatile uint32_t gRxCount;
}  // namespace

SIM_TEST(LinModel, IdentifierOnLineZeroReceiveAndTransmitOnLineOne)
{
    start();
    LIN_initModule(kBase);
    LIN_enableIntLoopback(kBase);
    LIN_enableInterrupt(kBase, 0x2300u);
    LIN_setInterruptLevel0(kBase, 0x2000u);
    LIN_setInterruptLevel1(kBase, 0x300u);
    HwiP_Object h0;
    HwiP_Object h1;
    HwiP_Params p;
    HwiP_Params_init(&p);
    p.intNum = kLine0IntNum;
    p.callback = [](void *) {
        gLine0Vector = LIN_getInterruptLine0Offset(kBase);  // the read acknowledges the identifier
        gLine0FlagsAfter = HW_RD_REG32_RAW(kBase + RGL_APP_LIN_SCIFLR);
    };
    ASSERT_EQ(HwiP_construct(&h0, &p), SystemP_SUCCESS);
    p.intNum = kLine1IntNum;
    p.callback = [](void *) {
        // Receive (11) comes before transmit (12); reading does not clear them.
        const uint32_t v = LIN_getInterruptLine1Offset(kBase);
        if (gLine1Count < 4u) {
            gLine1Vectors[gLine1Count] = v;
        }
        gLine1Count = gLine1Count + 1u;
        LIN_clearInterruptStatus(kBase, v == 11u ? 0x200u : 0x100u);
    };
    ASSERT_EQ(HwiP_construct(&h1, &p), SystemP_SUCCESS);
    const uint16_t tx[2] = {0x55, 0xAA};
    sendFrame(0x11, tx, 2);
    ClockP_usleep(100);
    EXPECT_EQ(gLine0Vector, 4u);
    EXPECT_EQ(gLine0FlagsAfter & 0x2000u, 0u);
    EXPECT_NE(gLine0FlagsAfter & 0x4000u, 0u);  // the match flag stays
    EXPECT_EQ(gLine1Count, 2u);
    EXPECT_EQ(gLine1Vectors[0], 11u);
    EXPECT_EQ(gLine1Vectors[1], 12u);
    EXPECT_EQ(LIN_getInterruptLine0Offset(kBase), 0u);
    EXPECT_EQ(LIN_getInterruptLine1Offset(kBase), 0u);
    HwiP_destruct(&h0);
    HwiP_destruct(&h1);
}

SIM_TEST(LinModel, SciCharactersLoopBackThroughTheReceiveInterrupt)
{
    start();
    LIN_initModule(kBase);
    LIN_enableIntLoopback(kBase);
    LIN_enterSoftwareReset(kBase);
    LIN_enableSCIMode(kBase);
    LIN_setSCICommMode(kBase, LIN_COMM_SCI_IDLELINE);
    LIN_setSCIStopBits(kBase, LIN_SCI_STOP_TWO);
    LIN_disableSCIParity(kBase);
    LIN_disableMultibufferMode(kBase);
    LIN_setSCICharLength(kBase, 8);
    LIN_setSCIFrameLength(kBase, 1);
    LIN_enableSCIInterrupt(kBase, 0x200u);
    LIN_setSCIInterruptLevel0(kBase, 0x200u);
    LIN_exitSoftwareReset(kBase);
    HwiP_Object h0;
    HwiP_Params p;
    HwiP_Params_init(&p);
    p.intNum = kLine0IntNum;
    p.callback = [](void *) {
        EXPECT_EQ(LIN_getInterruptLine0Offset(kBase), 11u);
        gRxChar = LIN_readSCICharBlocking(kBase, false);  // the read clears receive ready
        gRxCount = gRxCount + 1u;
    };
    ASSERT_EQ(HwiP_construct(&h0, &p), SystemP_SUCCESS);
    const sim::Time t0 = bus().now();
    for (uint16_t c = 1; c <= 3; c++) {
        while (!LIN_isSCIReceiverIdle(kBase)) {
        }
        LIN_writeSCICharBlocking(kBase, static_cast<uint16_t>(0x40u + c));
        while (gRxCount < c) {
        }
        EXPECT_EQ(gRxChar, 0x40u + c);
    }
    const std::vector<sim::lin::Character> &chars = sim::lin::characters();
    ASSERT_EQ(chars.size(), 3u);
    // Start, 8 data and 2 stop bits.
    EXPECT_GE(chars[0].end - t0, 11u * kBitTime);
    EXPECT_LT(chars[0].end - t0, 12u * kBitTime);
    EXPECT_EQ(rd(RGL_APP_LIN_SCIFLR) & 0x02000200u, 0u);  // no overrun, nothing pending
    HwiP_destruct(&h0);
}

// SCI multi-buffer mode: a write of transmit byte 0 sends the frame of eight
// characters, byte 0 first; in loopback the frame comes back in the receive
// bytes with receive ready, which a read of receive byte 0 takes.
SIM_TEST(LinModel, SciMultiBufferFrameGoesOutByteZeroFirst)
{
    start();
    LIN_initModule(kBase);
    LIN_enableIntLoopback(kBase);
    LIN_enterSoftwareReset(kBase);
    LIN_enableSCIMode(kBase);
    LIN_setSCIStopBits(kBase, LIN_SCI_STOP_ONE);
    LIN_disableSCIParity(kBase);
    LIN_enableMultibufferMode(kBase);
    LIN_setSCICharLength(kBase, 8);
    LIN_setSCIFrameLength(kBase, 8);
    LIN_exitSoftwareReset(kBase);

    const uint16_t sent[8] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    const sim::Time t0 = bus().now();
    LIN_sendData(kBase, sent);  // byte 0 last: its write starts the frame
    EXPECT_FALSE(LIN_isTxBufferEmpty(kBase));
    while (!LIN_isSCIDataAvailable(kBase)) {
    }
    const std::vector<sim::lin::Character> &chars = sim::lin::characters();
    ASSERT_EQ(chars.size(), 8u);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(chars[i].value, sent[i]) << "character " << i;
    }
    // Eight characters of start, 8 data and 1 stop bit.
    EXPECT_GE(chars[7].end - t0, 80u * kBitTime);
    EXPECT_LT(chars[7].end - t0, 81u * kBitTime);
    EXPECT_TRUE(LIN_isTxBufferEmpty(kBase));
    uint16_t received[8] = {};
    LIN_getData(kBase, received);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(received[i], sent[i]) << "byte " << i;
    }
    EXPECT_FALSE(LIN_isSCIDataAvailable(kBase));  // taken with receive byte 0
}
