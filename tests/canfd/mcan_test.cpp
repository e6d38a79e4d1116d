// The CAN FD register layer and message-RAM element formats through the
// simulated controller, and the controller model's rules: protected
// registers, bit rates as the echo node sees them, frame timing, the fault
// switches.
#include <cstring>
#include <string>
#include <vector>

#include <drivers/canfd/mcan.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"
#include "sim/models/canfd.h"
#include "sim/settings.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kBase = MCAN_BASE_ADDR;
constexpr uint32_t kRegs = 0x53F7F800u;
constexpr uint32_t kNbtp = 0x21C, kDbtp = 0x20C, kGfc = 0x280, kTscc = 0x220, kWrapperCtrl = 0x004;

sim::Bus &bus() { return sim::Machine::instance().bus(); }
uint32_t reg(uint32_t offset) { return HW_RD_REG32_RAW(kRegs + offset); }

void clockOn()
{
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_MCAN, 1), 0);
    ASSERT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_MCAN, SOC_RcmPeripheralClockSource_FAST_CLK,
                                          80000000u),
              0);
}

void initMode()
{
    MCAN_setOpMode(kBase, MCAN_OPERATION_MODE_SW_INIT);
    while (MCAN_getOpMode(kBase) != MCAN_OPERATION_MODE_SW_INIT) {
    }
}

void normalMode()
{
    MCAN_setOpMode(kBase, MCAN_OPERATION_MODE_NORMAL);
    while (MCAN_getOpMode(kBase) != MCAN_OPERATION_MODE_NORMAL) {
    }
}

// A controller set-up: by default that of the interrupt programs (FD with
// bit-rate switching, default bit timing, one standard filter for 0xC0 into
// RX buffer 0, TX buffer 0, no automatic retransmission).
struct ControllerSetUp {
    bool loopback = false;
    uint32_t fdMode = 1;
    uint32_t darEnable = 1;
    uint32_t pxhdDisable = 0;
    uint32_t txBuffers = 1;
    uint32_t txFifo = 0;
    uint32_t lse = 0;
    uint32_t rxFifo0 = 0;
    uint32_t nonMatching = 1;  // non-matching frames: 0 FIFO 0, 1 FIFO 1, 2 and 3 rejected
    uint32_t dataPrescaler = 1;  // register value: 1 for 5 Mbit/s, 3 for 2.5 Mbit/s (a rate the node does not use)
};

MCAN_MsgRAMConfigParams setUp(const ControllerSetUp &c)
{
    clockOn();
    MCAN_InitParams init;
    MCAN_ConfigParams config;
    MCAN_BitTimingParams bits;
    MCAN_MsgRAMConfigParams ram;
    MCAN_initOperModeParams(&init);
    init.fdMode = c.fdMode;
    init.brsEnable = c.fdMode;
    init.darEnable = c.darEnable;
    init.pxhddisable = c.pxhdDisable;
    MCAN_initGlobalFilterConfigParams(&config);
    config.filterConfig.anfs = c.nonMatching;
    config.filterConfig.anfe = c.nonMatching;
    MCAN_initSetBitTimeParams(&bits);
    bits.dataRatePrescalar = c.dataPrescaler;
    MCAN_initMsgRamConfigParams(&ram);
    ram.lss = 1;
    ram.lse = c.lse;
    ram.txBufCnt = c.txBuffers;
    ram.txFIFOCnt = c.txFifo;
    ram.rxFIFO0Cnt = c.rxFifo0;
    EXPECT_EQ(MCAN_calcMsgRamParamsStartAddr(&ram), 0);
    initMode();
    EXPECT_EQ(MCAN_init(kBase, &init), 0);
    EXPECT_EQ(MCAN_config(kBase, &config), 0);
    EXPECT_EQ(MCAN_setBitTime(kBase, &bits), 0);
    EXPECT_EQ(MCAN_msgRAMConfig(kBase, &ram), 0);
    const MCAN_StdMsgIDFilterElement f = {0u, 0xC0u, 7u, 0u};
    MCAN_addStdMsgIDFilter(kBase, 0, &f);
    if (c.loopback) {
        MCAN_lpbkModeEnable(kBase, MCAN_LPBK_MODE_INTERNAL, 1u);
    }
    normalMode();
    return ram;
}

void setUpFd(bool loopback)
{
    ControllerSetUp c;
    c.loopback = loopback;
    (void)setUp(c);
}

MCAN_TxBufElement fdFrame()
{
    MCAN_TxBufElement e;
    MCAN_initTxBufElement(&e);
    e.id = 0xC0u << 18;
    for (uint32_t i = 0; i < 64; i++) {
        e.data[i] = static_cast<uint8_t>(i);
    }
    return e;
}

// Sends TX buffer 0 and waits until it is no longer pending.
void sendBuffer0(const MCAN_TxBufElement &e)
{
    MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, &e);
    ASSERT_EQ(MCAN_txBufAddReq(kBase, 0), 0);
    while ((reg(0x2CC) & 1u) != 0u) {
    }
}

}  // namespace

TEST(McanMsgRam, LayoutOffsets)
{
    const struct {
        uint32_t lss, lse, txBuf, txFifo, rxFifo0;
        uint32_t flssa, flesa, tx, fifo0, rxBuf;
    } cases[] = {
        {64, 0, 2, 0, 3, 0, 0, 256, 400, 616},  // filters, TX buffers, FIFO 0, RX buffers
        {0, 5, 0, 5, 5, 0, 0, 40, 400, 760},    // canselftestpoll
        {1, 0, 1, 0, 0, 0, 0, 4, 0, 76},        // canselftestirq, canpeerexchange
    };
    for (const auto &c : cases) {
        MCAN_MsgRAMConfigParams p;
        MCAN_initMsgRamConfigParams(&p);
        p.lss = c.lss;
        p.lse = c.lse;
        p.txBufCnt = c.txBuf;
        p.txFIFOCnt = c.txFifo;
        p.rxFIFO0Cnt = c.rxFifo0;
        ASSERT_EQ(MCAN_calcMsgRamParamsStartAddr(&p), 0);
        EXPECT_EQ(p.flssa, c.flssa);
        EXPECT_EQ(p.flesa, c.flesa);
        EXPECT_EQ(p.txStartAddr, c.tx);
        EXPECT_EQ(p.rxFIFO0StartAddr, c.fifo0);
        EXPECT_EQ(p.rxBufStartAddr, c.rxBuf);
    }
}

TEST(McanMsgRam, LayoutSizeLimit)
{
    MCAN_MsgRAMConfigParams p;
    MCAN_initMsgRamConfigParams(&p);
    p.txBufCnt = 32;
    p.rxFIFO0Cnt = 64;
    p.rxFIFO1Cnt = 64;
    p.lss = 4352 - 18 * 160;  // exactly 4352 words
    EXPECT_EQ(MCAN_calcMsgRamParamsStartAddr(&p), 0);
    p.lss++;
    EXPECT_EQ(MCAN_calcMsgRamParamsStartAddr(&p), -1);
    EXPECT_EQ(MCAN_calcMsgRamParamsStartAddr(nullptr), -1);
}

SIM_TEST(McanRegs, BitTimeRangeChecksLeaveLaterFieldsAlone)
{
    initMode();
    const uint32_t nbtp = reg(kNbtp), dbtp = reg(kDbtp);
    MCAN_BitTimingParams p;
    MCAN_initSetBitTimeParams(&p);
    p.nomTimeSeg1 = 0;
    EXPECT_EQ(MCAN_setBitTime(kBase, &p), -1);
    EXPECT_EQ(reg(kNbtp), nbtp);
    EXPECT_EQ(reg(kDbtp), dbtp);

    MCAN_initSetBitTimeParams(&p);
    p.dataRatePrescalar = 32;
    EXPECT_EQ(MCAN_setBitTime(kBase, &p), -1);
    EXPECT_EQ(reg(kNbtp), (0u << 25) | (3u << 16) | (15u << 8) | 2u);
    EXPECT_EQ(reg(kDbtp), dbtp);
}

SIM_TEST(McanRegs, InitAndConfigKeepEarlierStepsOnARangeError)
{
    initMode();
    MCAN_ConfigParams config;
    MCAN_initGlobalFilterConfigParams(&config);
    config.filterConfig.anfs = 2;
    config.timeoutPreload = 0x10000;
    EXPECT_EQ(MCAN_config(kBase, &config), -1);
    EXPECT_EQ(reg(kGfc) & 0x30u, 0x20u);

    MCAN_initGlobalFilterConfigParams(&config);
    config.tsPrescalar = 0;  // the field takes prescaler - 1 in four bits
    EXPECT_EQ(MCAN_config(kBase, &config), 0);
    EXPECT_EQ((reg(kTscc) >> 16) & 0xFu, 15u);
    config.tsPrescalar = 15;
    EXPECT_EQ(MCAN_config(kBase, &config), 0);
    EXPECT_EQ((reg(kTscc) >> 16) & 0xFu, 14u);

    MCAN_InitParams init;
    MCAN_initOperModeParams(&init);
    init.wdcPreload = 256;
    EXPECT_EQ(MCAN_init(kBase, &init), -1);
    EXPECT_EQ(reg(kWrapperCtrl) & 0x30u, 0x30u);
    EXPECT_EQ(reg(0x218) & 0x340u, 0x340u);  // FD, bit-rate switch, no retransmission
    EXPECT_EQ(MCAN_setExtIDAndMask(kBase, 0x20000000u), -1);
    EXPECT_EQ(MCAN_txBufAddReq(kBase, 32), -1);
}

// A base that is not the controller's has no register window: nothing is
// touched, statuses are -1.
SIM_TEST(McanRegs, OtherBaseTouchesNothing)
{
    std::vector<sim::Access> log;
    bus().set_access_log(&log);
    const uint32_t other = kBase + 0x1000u;
    MCAN_InitParams init;
    MCAN_initOperModeParams(&init);
    MCAN_BitTimingParams bits;
    MCAN_initSetBitTimeParams(&bits);
    MCAN_TxBufElement e = fdFrame();
    MCAN_RxBufElement r{};
    EXPECT_EQ(MCAN_init(other, &init), -1);
    EXPECT_EQ(MCAN_setBitTime(other, &bits), -1);
    EXPECT_EQ(MCAN_txBufAddReq(other, 0), -1);
    EXPECT_EQ(MCAN_getIntrStatus(other), 0u);
    MCAN_setOpMode(other, 1);
    MCAN_writeMsgRam(other, MCAN_MEM_TYPE_BUF, 0, &e);
    MCAN_readMsgRam(other, MCAN_MEM_TYPE_BUF, 0, 0, &r);
    bus().set_access_log(nullptr);
    EXPECT_TRUE(log.empty());
}

SIM_TEST(McanMsgRam, ElementWritesAndReadsByDlc)
{
    setUpFd(false);
    std::vector<sim::Access> log;
    const uint32_t rxBuf0 = kBase + 76u;
    // Stale bytes beyond a short frame's length.
    for (uint32_t w = 0; w < 18; w++) {
        bus().poke(rxBuf0 + 4 * w, 4, 0xA5A5A5A5u);
    }
    struct {
        uint32_t dlc, words;
    } cases[] = {{5, 4}, {15, 18}, {0x1F, 18}};  // a DLC above 15 is masked to its four bits
    for (const auto &c : cases) {
        MCAN_TxBufElement e = fdFrame();
        e.dlc = c.dlc;
        log.clear();
        bus().set_access_log(&log);
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, &e);
        bus().set_access_log(nullptr);
        uint32_t writes = 0;
        for (const auto &a : log) {
            if (a.is_write) {
                EXPECT_GE(a.addr, kBase + 4u);
                EXPECT_LT(a.addr, kBase + 4u + 72u);
                writes++;
            }
        }
        EXPECT_EQ(writes, c.words) << "dlc " << c.dlc;
        EXPECT_EQ((bus().peek(kBase + 8u, 4) >> 16) & 0x3Fu, 0x30u | (c.dlc & 0xFu));  // BRS and FDF as set, no spill
    }
    // Reading a DLC 5 element: bytes 5 and 6 are what the element held.
    bus().poke(rxBuf0, 4, 0xC0u << 18);
    bus().poke(rxBuf0 + 4, 4, 5u << 16);
    bus().poke(rxBuf0 + 8, 4, 0x03020100u);
    MCAN_RxBufElement r;
    std::memset(r.data, 0xEE, sizeof r.data);
    MCAN_readMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, 0, &r);
    EXPECT_EQ(r.dlc, 5u);
    EXPECT_EQ(r.data[4], 0xA5u);
    EXPECT_EQ(r.data[6], 0xA5u);
    EXPECT_EQ(r.data[7], 0xEEu);
    // Buffer 64 does not exist; nothing is read.
    r.dlc = 99;
    MCAN_readMsgRam(kBase, MCAN_MEM_TYPE_BUF, 64, 0, &r);
    EXPECT_EQ(r.dlc, 99u);
    EXPECT_EQ(MCAN_getReadMsgElemAddress(kBase, MCAN_MEM_TYPE_BUF, 64, 0), 0u);
}

SIM_TEST(McanMsgRam, FilterNumbersAndFifoAcknowledgeAreBounded)
{
    setUpFd(false);
    const MCAN_StdMsgIDFilterElement f = {1u, 0x123u, 7u, 0u};
    const uint32_t next = bus().peek(kBase + 4u, 4);  // the TX buffer after the one-filter list
    MCAN_addStdMsgIDFilter(kBase, 1, &f);
    EXPECT_EQ(bus().peek(kBase + 4u, 4), next);
    MCAN_addStdMsgIDFilter(kBase, 0, &f);
    EXPECT_EQ(bus().peek(kBase, 4), (1u) | (0x123u << 16) | (7u << 27));
    EXPECT_EQ(MCAN_writeRxFIFOAck(kBase, 0, 0), -1);  // FIFO 0 has no elements here
    EXPECT_EQ(MCAN_writeRxFIFOAck(kBase, 2, 0), -1);
    MCAN_enableIntrLine(kBase, 1, 1);
    MCAN_enableIntrLine(kBase, 0, 1);
    MCAN_enableIntrLine(kBase, 1, 0);
    EXPECT_EQ(reg(0x25C), 1u);
}

// The driver may change configuration only in init mode with configuration
// change enabled; the model stops a run that does otherwise.
TEST(CanFdModel, ProtectedWriteOutsideInitModeIsCaught)
{
    EXPECT_EXIT(sim::testing::run_on_core([] {
                    initMode();
                    normalMode();
                    MCAN_BitTimingParams bits;
                    MCAN_initSetBitTimeParams(&bits);
                    (void)MCAN_setBitTime(kBase, &bits);
                }),
                ::testing::ExitedWithCode(72), "protected nominal bit timing");
}

// On the bus, the echo node checks the rates the controller's registers give
// and answers a frame it acknowledged.
SIM_TEST(CanFdModel, EchoNodeAcknowledgesAtItsRatesAndAnswers)
{
    setUpFd(false);
    EXPECT_EQ(sim::canfd::nominal_bps(), 1000000u);
    EXPECT_EQ(sim::canfd::data_bps(), 5000000u);
    MCAN_TxBufElement e = fdFrame();
    e.id = 0x55u << 18;
    const sim::Time start = bus().now();
    sendBuffer0(e);
    const sim::Time took = bus().now() - start;
    // 29 nominal bits and 542 data-phase bits: about 137 us.
    EXPECT_GT(took, sim::microseconds(130));
    EXPECT_LT(took, sim::microseconds(150));
    while ((reg(0x298) & 1u) == 0u) {  // the answer lands in RX buffer 0
    }
    const auto &frames = sim::canfd::bus_frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[0].acknowledged);
    EXPECT_EQ(frames[0].nominal_bps, 1000000u);
    EXPECT_EQ(frames[0].data_bps, 5000000u);
    EXPECT_TRUE(frames[1].from_node);
    MCAN_RxBufElement r;
    MCAN_readMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, 0, &r);
    EXPECT_EQ(r.id >> 18, 0xC0u);
    EXPECT_EQ(r.data[63], 63u);
}

// A node at other rates acknowledges nothing: with automatic retransmission
// off the frame is given up, and the status reports the acknowledge error.
SIM_TEST(CanFdModel, NodeAtOtherRatesLeavesAcknowledgeErrors)
{
    ControllerSetUp c;
    c.dataPrescaler = 3;
    (void)setUp(c);
    sendBuffer0(fdFrame());
    EXPECT_EQ(MCAN_getTxBufTransmissionStatus(kBase), 0u);
    EXPECT_EQ(reg(0x2DC) & 1u, 1u);  // cancellation finished
    MCAN_ProtocolStatus ps;
    MCAN_getProtocolStatus(kBase, &ps);
    EXPECT_EQ(ps.lastErrCode, 3u);
    EXPECT_NE(MCAN_getIntrStatus(kBase) & MCAN_INTR_SRC_PROTOCOL_ERR_ARB, 0u);
    MCAN_ErrCntStatus ec;
    MCAN_getErrCounters(kBase, &ec);
    EXPECT_EQ(ec.transErrLogCnt, 8u);
    MCAN_getProtocolStatus(kBase, &ps);  // a read sets the code to "no change"
    EXPECT_EQ(ps.lastErrCode, 7u);
}

// Fault switches, set before the reset that reads them.
TEST(CanFdModel, FaultSwitches)
{
    const struct {
        const char *name, *value;
        uint32_t flag;      // interrupt flag raised
        uint32_t psrMask;   // protocol-status bits expected set
    } cases[] = {
        {"can.busoff", "1", MCAN_INTR_SRC_BUS_OFF_STATUS, 1u << 7},
        {"can.protocol_errors", "1", MCAN_INTR_SRC_PROTOCOL_ERR_DATA, 1u << 8},  // stuff error in the data phase
        {"can.ack_errors", "1", MCAN_INTR_SRC_PROTOCOL_ERR_ARB, 3u},
    };
    static uint32_t flag, psrMask;
    for (const auto &c : cases) {
        std::string error;
        sim::settings_clear();
        ASSERT_TRUE(sim::settings_set(c.name, c.value, &error)) << error;
        flag = c.flag;
        psrMask = c.psrMask;
        sim::testing::run_on_core([] {
            setUpFd(false);
            const MCAN_TxBufElement e = fdFrame();
            MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, &e);
            ASSERT_EQ(MCAN_txBufAddReq(kBase, 0), 0);
            while ((MCAN_getIntrStatus(kBase) & flag) == 0u) {
            }
            EXPECT_NE(MCAN_getIntrStatus(kBase) & flag, 0u);
            EXPECT_EQ(HW_RD_REG32_RAW(kRegs + 0x244) & psrMask, psrMask);
            EXPECT_EQ(MCAN_getTxBufTransmissionStatus(kBase), 0u);
        });
    }
    sim::settings_clear();
}

TEST(CanFdModel, LostMessagesOfAFifo)
{
    std::string error;
    ASSERT_TRUE(sim::settings_set("can.lost_messages", "1", &error)) << error;
    sim::testing::run_on_core([] {
        clockOn();
        MCAN_InitParams init;
        MCAN_ConfigParams config;
        MCAN_BitTimingParams bits;
        MCAN_MsgRAMConfigParams ram;
        MCAN_initOperModeParams(&init);
        MCAN_initGlobalFilterConfigParams(&config);
        config.filterConfig.anfs = 0;  // non-matching standard frames to FIFO 0
        MCAN_initSetBitTimeParams(&bits);
        MCAN_initMsgRamConfigParams(&ram);
        ram.txBufCnt = 1;
        ram.rxFIFO0Cnt = 2;
        ASSERT_EQ(MCAN_calcMsgRamParamsStartAddr(&ram), 0);
        initMode();
        (void)MCAN_init(kBase, &init);
        (void)MCAN_config(kBase, &config);
        (void)MCAN_setBitTime(kBase, &bits);
        (void)MCAN_msgRAMConfig(kBase, &ram);
        MCAN_lpbkModeEnable(kBase, MCAN_LPBK_MODE_INTERNAL, 1u);
        normalMode();
        sendBuffer0(fdFrame());
        MCAN_RxFIFOStatus st{};
        MCAN_getRxFIFOStatus(kBase, &st);
        EXPECT_EQ(st.fillLvl, 0u);
        EXPECT_EQ(st.msgLost, 1u);
        EXPECT_NE(MCAN_getIntrStatus(kBase) & MCAN_INTR_SRC_RX_FIFO0_MSG_LOST, 0u);
        sendBuffer0(fdFrame());
        MCAN_getRxFIFOStatus(kBase, &st);
        EXPECT_EQ(st.fillLvl, 1u);
        MCAN_RxBufElement r;
        MCAN_readMsgRam(kBase, MCAN_MEM_TYPE_FIFO, 0, 0, &r);
        EXPECT_EQ(r.anmf, 1u);
        EXPECT_EQ(MCAN_writeRxFIFOAck(kBase, 0, st.getIdx), 0);
        MCAN_getRxFIFOStatus(kBase, &st);
        EXPECT_EQ(st.fillLvl, 0u);
    });
    sim::settings_clear();
}

namespace {

constexpr uint32_t kEcr = 0x240, kTxbrp = 0x2CC, kTxbar = 0x2D0;
constexpr uint32_t kIrErrorPassive = 1u << 23;  // interrupt flag: error-passive state changed

// Lets virtual time pass up to `until` or until `done` says so.
template <typename Done>
void waitFor(sim::Time until, Done done)
{
    while (!done() && bus().now() < until) {
        (void)reg(kEcr);
    }
}

MCAN_TxBufElement frame(uint32_t id, bool xtd, bool fdf, bool brs, uint32_t dlc)
{
    MCAN_TxBufElement e = fdFrame();
    e.xtd = xtd ? 1u : 0u;
    e.id = xtd ? id : id << 18;
    e.fdf = fdf ? 1u : 0u;
    e.brs = brs ? 1u : 0u;
    e.dlc = dlc;
    return e;
}

// Requests TX buffer 0 with automatic retransmission while the node runs at
// another data rate: nobody acknowledges the frame.
void requestAloneOnTheBus()
{
    ControllerSetUp c;
    c.darEnable = 0;
    c.dataPrescaler = 3;
    (void)setUp(c);
    const MCAN_TxBufElement e = fdFrame();
    MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, &e);
    ASSERT_EQ(MCAN_txBufAddReq(kBase, 0), 0);
}

}  // namespace

// Frame durations, from the fields of ISO 11898-1 (without dynamic stuff
// bits) at the default timing with the 80 MHz clock: nominal bit of 20 time
// quanta of 50 ns sampled after 17, data bit of 8 quanta of 25 ns sampled
// after 7. The rate switches at the sample point of BRS and back at that of
// the CRC delimiter. Two frames go back to back; the second one's length is
// the time between their ends.
SIM_TEST(CanFdModel, FrameDurationsFollowTheStandard)
{
    ControllerSetUp c;
    c.loopback = true;
    c.txBuffers = 2;
    (void)setUp(c);
    constexpr sim::Time kTn = sim::microseconds(1), kTd = kTn / 5;
    constexpr sim::Time kNomSample = kTn * 17 / 20, kDataSample = kTd * 7 / 8;
    constexpr uint64_t kTail = 1 + 1 + 7 + 3;  // acknowledge slot and delimiter, end of frame, intermission
    const struct {
        bool xtd, fdf, brs;
        uint32_t dlc, bytes;
    } cases[] = {
        {false, false, false, 8, 8},  {true, false, false, 8, 8},  {false, false, false, 0, 0},
        {false, true, true, 8, 8},    {false, true, true, 10, 16}, {false, true, true, 11, 20},
        {true, true, true, 15, 64},   {false, true, false, 15, 64}, {true, true, false, 9, 12},
    };
    for (const auto &k : cases) {
        const MCAN_TxBufElement e = frame(k.xtd ? 0x1ABCDEFu : 0x55u, k.xtd, k.fdf, k.brs, k.dlc);
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, &e);
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 1, &e);
        const size_t before = sim::canfd::sent_frames().size();
        HW_WR_REG32_RAW(kRegs + kTxbar, 3u);
        while ((reg(kTxbrp) & 3u) != 0u) {
        }
        const auto &sent = sim::canfd::sent_frames();
        ASSERT_EQ(sent.size(), before + 2);
        const sim::Time took = sent[before + 1].end - sent[before].end;

        const uint64_t id = k.xtd ? 11 + 1 + 1 + 18 : 11;  // with SRR and IDE for an extended identifier
        sim::Time expected = 0;
        if (!k.fdf) {
            // SOF, identifier, RTR, IDE or r1, r0, DLC, data, CRC, CRC delimiter.
            expected = (1 + id + 3 + 4 + 8ull * k.bytes + 15 + 1 + kTail) * kTn;
        } else {
            // SOF, identifier, RRS (and IDE for a standard one), FDF, res;
            // then BRS; ESI, DLC, data, stuff count, CRC with a fixed stuff
            // bit before the stuff count and after every fourth bit of the
            // field; then the CRC delimiter.
            const uint64_t head = 1 + id + (k.xtd ? 1 : 2) + 2;
            const uint64_t crc = k.bytes <= 16 ? 17 : 21;
            const uint64_t fixedStuff = 1 + (4 + crc - 1) / 4;
            const uint64_t dataPhase = 1 + 4 + 8ull * k.bytes + 4 + crc + fixedStuff;
            if (k.brs) {
                expected = head * kTn + kNomSample + (kTd - kDataSample) + dataPhase * kTd + kDataSample +
                           (kTn - kNomSample) + kTail * kTn;
            } else {
                expected = (head + 1 + dataPhase + 1 + kTail) * kTn;
            }
        }
        EXPECT_EQ(took, expected) << "xtd " << k.xtd << " fdf " << k.fdf << " brs " << k.brs << " dlc " << k.dlc;
    }
}

// Alone on the bus (the node at another data rate acknowledges nothing),
// with automatic retransmission: 8 per acknowledge error up to 128, error
// passive, and no further count: the transmitter never goes bus-off.
SIM_TEST(CanFdModel, AloneOnTheBusStaysErrorPassive)
{
    requestAloneOnTheBus();
    waitFor(bus().now() + sim::milliseconds(10), [] { return false; });
    EXPECT_GT(sim::canfd::bus_frames().size(), 30u);  // still trying, long after the 16 errors that reach 128
    MCAN_ErrCntStatus ec;
    MCAN_getErrCounters(kBase, &ec);
    EXPECT_EQ(ec.transErrLogCnt, 128u);
    MCAN_ProtocolStatus ps;
    MCAN_getProtocolStatus(kBase, &ps);
    EXPECT_EQ(ps.errPassive, 1u);
    EXPECT_EQ(ps.busOffStatus, 0u);
    EXPECT_EQ(reg(kTxbrp) & 1u, 1u);
}

// A cancellation request for the frame on the bus takes effect when that
// attempt ends: alone on the bus with automatic retransmission, the frame
// is always on the bus, and it is given up after the attempt that was
// running, not sent again for ever.
SIM_TEST(CanFdModel, CancellingTheFrameOnTheBusEndsItsRetries)
{
    requestAloneOnTheBus();
    waitFor(bus().now() + sim::milliseconds(1), [] { return false; });
    ASSERT_EQ(reg(kTxbrp) & 1u, 1u);
    HW_WR_REG32_RAW(kRegs + 0x2D4, 1u);  // cancellation request
    const size_t attempts = sim::canfd::bus_frames().size();
    waitFor(bus().now() + sim::milliseconds(1), [] { return (reg(kTxbrp) & 1u) == 0u; });
    EXPECT_EQ(reg(kTxbrp) & 1u, 0u);
    EXPECT_EQ(reg(0x2DC) & 1u, 1u);  // cancellation finished
    EXPECT_EQ(sim::canfd::bus_frames().size(), attempts + 1);  // the running attempt ended, no other began
}

// Protocol errors count 8 each, error passive or not: the 32nd takes the
// count past 255 and the controller bus-off (init set). Clearing init starts
// the recovery, 128 runs of 11 recessive bits (1408 us at 1 Mbit/s); then
// the frame still pending goes out.
TEST(CanFdModel, ProtocolErrorsCountToBusOffAndRecovery)
{
    std::string error;
    sim::settings_clear();
    ASSERT_TRUE(sim::settings_set("can.protocol_errors", "32", &error)) << error;
    sim::testing::run_on_core([] {
        ControllerSetUp c;
        c.loopback = true;
        c.darEnable = 0;
        (void)setUp(c);
        const MCAN_TxBufElement e = fdFrame();
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, &e);
        ASSERT_EQ(MCAN_txBufAddReq(kBase, 0), 0);
        waitFor(bus().now() + sim::milliseconds(20), [] { return MCAN_getOpMode(kBase) == 1u; });
        MCAN_ErrCntStatus ec;
        MCAN_getErrCounters(kBase, &ec);
        EXPECT_EQ(ec.transErrLogCnt, 255u);
        EXPECT_EQ(ec.canErrLogCnt, 32u);
        MCAN_ProtocolStatus ps;
        MCAN_getProtocolStatus(kBase, &ps);
        EXPECT_EQ(ps.busOffStatus, 1u);
        EXPECT_NE(MCAN_getIntrStatus(kBase) & MCAN_INTR_SRC_BUS_OFF_STATUS, 0u);
        EXPECT_EQ(reg(kTxbrp) & 1u, 1u);

        const sim::Time before = bus().now();
        MCAN_setOpMode(kBase, MCAN_OPERATION_MODE_NORMAL);
        const sim::Time after = bus().now();
        waitFor(after + sim::milliseconds(5), [] {
            MCAN_ProtocolStatus s;
            MCAN_getProtocolStatus(kBase, &s);
            return s.busOffStatus == 0u;
        });
        EXPECT_GE(bus().now() - before, sim::microseconds(1408));
        EXPECT_LT(bus().now() - after, sim::microseconds(1409));
        MCAN_getErrCounters(kBase, &ec);
        EXPECT_EQ(ec.transErrLogCnt, 0u);
        waitFor(bus().now() + sim::milliseconds(1), [] { return (reg(kTxbrp) & 1u) == 0u; });
        EXPECT_EQ(MCAN_getTxBufTransmissionStatus(kBase) & 1u, 1u);
    });
    sim::settings_clear();
}

// The error-passive edge: sixteen protocol errors take the transmit count
// to 128, error passive; the retransmission that then succeeds takes 1 off,
// and at 127 the controller is error active again (warning still), the
// error-passive flag raised for each change.
TEST(CanFdModel, ErrorPassiveFrom128AndAGoodFrameTakesOneOff)
{
    std::string error;
    sim::settings_clear();
    ASSERT_TRUE(sim::settings_set("can.protocol_errors", "16", &error)) << error;
    sim::testing::run_on_core([] {
        ControllerSetUp c;
        c.loopback = true;
        c.darEnable = 0;
        (void)setUp(c);
        const MCAN_TxBufElement e = fdFrame();
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, &e);
        ASSERT_EQ(MCAN_txBufAddReq(kBase, 0), 0);
        waitFor(bus().now() + sim::milliseconds(5), [] { return (reg(kEcr) & 0xFFu) >= 128u; });
        MCAN_ErrCntStatus ec;
        MCAN_getErrCounters(kBase, &ec);
        ASSERT_EQ(ec.transErrLogCnt, 128u);
        MCAN_ProtocolStatus ps;
        MCAN_getProtocolStatus(kBase, &ps);
        EXPECT_EQ(ps.errPassive, 1u);
        EXPECT_NE(MCAN_getIntrStatus(kBase) & kIrErrorPassive, 0u);
        MCAN_clearIntrStatus(kBase, kIrErrorPassive);
        waitFor(bus().now() + sim::milliseconds(1), [] { return (reg(kTxbrp) & 1u) == 0u; });
        ASSERT_EQ(sim::canfd::sent_frames().size(), 1u);
        MCAN_getErrCounters(kBase, &ec);
        EXPECT_EQ(ec.transErrLogCnt, 127u);
        MCAN_getProtocolStatus(kBase, &ps);
        EXPECT_EQ(ps.errPassive, 0u);
        EXPECT_EQ(ps.warningStatus, 1u);
        EXPECT_NE(MCAN_getIntrStatus(kBase) & kIrErrorPassive, 0u);
    });
    sim::settings_clear();
}

// The state edges on the way to bus-off: an acknowledge error and the good
// retransmission leave the transmit count at 7; the protocol errors that
// follow step it by 8 across each edge: warning from 96, error passive from
// 128, and still on the bus at 255; the 32nd takes it past 255, bus-off.
TEST(CanFdModel, StateEdgesOnTheWayToBusOff)
{
    std::string error;
    sim::settings_clear();
    ASSERT_TRUE(sim::settings_set("can.ack_errors", "1", &error)) << error;
    ASSERT_TRUE(sim::settings_set("can.protocol_errors", "32", &error)) << error;
    ASSERT_TRUE(sim::settings_set("can.protocol_errors_after", "2", &error)) << error;
    sim::testing::run_on_core([] {
        ControllerSetUp c;
        c.darEnable = 0;
        (void)setUp(c);
        const MCAN_TxBufElement e = fdFrame();
        sendBuffer0(e);
        MCAN_ErrCntStatus ec;
        MCAN_getErrCounters(kBase, &ec);
        ASSERT_EQ(ec.transErrLogCnt, 7u);
        ASSERT_EQ(MCAN_txBufAddReq(kBase, 0), 0);
        static const struct {
            uint32_t tec, warning, passive;
        } edges[] = {{95, 0, 0}, {103, 1, 0}, {127, 1, 0}, {135, 1, 1}, {255, 1, 1}};
        static uint32_t level;
        for (const auto &k : edges) {
            level = k.tec;
            waitFor(bus().now() + sim::milliseconds(20), [] { return (reg(kEcr) & 0xFFu) >= level; });
            MCAN_getErrCounters(kBase, &ec);
            ASSERT_EQ(ec.transErrLogCnt, k.tec);
            MCAN_ProtocolStatus ps;
            MCAN_getProtocolStatus(kBase, &ps);
            EXPECT_EQ(ps.warningStatus, k.warning) << k.tec;
            EXPECT_EQ(ps.errPassive, k.passive) << k.tec;
            EXPECT_EQ(ps.busOffStatus, 0u) << k.tec;
            EXPECT_EQ(MCAN_getOpMode(kBase), MCAN_OPERATION_MODE_NORMAL) << k.tec;
        }
        EXPECT_EQ(MCAN_getIntrStatus(kBase) & MCAN_INTR_SRC_BUS_OFF_STATUS, 0u);
        waitFor(bus().now() + sim::milliseconds(1), [] { return MCAN_getOpMode(kBase) == 1u; });
        MCAN_ProtocolStatus ps;
        MCAN_getProtocolStatus(kBase, &ps);
        EXPECT_EQ(ps.busOffStatus, 1u);
        MCAN_getErrCounters(kBase, &ec);
        EXPECT_EQ(ec.transErrLogCnt, 255u);
        EXPECT_EQ(ec.canErrLogCnt, 33u);
    });
    sim::settings_clear();
}

// Without automatic retransmission the frame whose error takes the
// controller bus-off is given up like after any other error: it does not
// leave again after the recovery.
TEST(CanFdModel, BusOffGivesUpTheFrameWithoutRetransmission)
{
    std::string error;
    sim::settings_clear();
    ASSERT_TRUE(sim::settings_set("can.busoff", "1", &error)) << error;
    sim::testing::run_on_core([] {
        setUpFd(false);  // automatic retransmission disabled
        const MCAN_TxBufElement e = fdFrame();
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, 0, &e);
        ASSERT_EQ(MCAN_txBufAddReq(kBase, 0), 0);
        waitFor(bus().now() + sim::milliseconds(1), [] { return MCAN_getOpMode(kBase) == 1u; });
        MCAN_ProtocolStatus ps;
        MCAN_getProtocolStatus(kBase, &ps);
        ASSERT_EQ(ps.busOffStatus, 1u);
        EXPECT_EQ(reg(kTxbrp) & 1u, 0u);
        EXPECT_EQ(reg(0x2DC) & 1u, 1u);  // cancellation finished
        normalMode();
        waitFor(bus().now() + sim::milliseconds(5), [] {
            MCAN_ProtocolStatus s;
            MCAN_getProtocolStatus(kBase, &s);
            return s.busOffStatus == 0u;
        });
        MCAN_getProtocolStatus(kBase, &ps);
        EXPECT_EQ(ps.busOffStatus, 0u);
        EXPECT_EQ(reg(kTxbrp) & 1u, 0u);  // nothing left to send after the recovery
        EXPECT_TRUE(sim::canfd::sent_frames().empty());
    });
    sim::settings_clear();
}

// A controller with FD operation off cannot take the node's FD answer: with
// protocol-exception handling it sets the exception bit and ignores it;
// with that handling disabled the frame is a form error counted by the
// receiver: 1, and 8 for the node's error flag that follows the error-active
// controller's own. Nothing is stored and nobody acknowledges the answer.
TEST(CanFdModel, ClassicControllerTakesNoFdFrame)
{
    struct Case {
        uint32_t pxhdDisable, pxe, lec, rec;
    };
    static const Case cases[] = {{0, 1, 0, 0}, {1, 0, 2, 9}};
    static const Case *current;
    for (const auto &k : cases) {
        current = &k;
        sim::testing::run_on_core([] {
            ControllerSetUp c;
            c.fdMode = 0;
            c.pxhdDisable = current->pxhdDisable;
            (void)setUp(c);
            sendBuffer0(frame(0xC0u, false, false, false, 8));  // a classic frame the node answers
            waitFor(bus().now() + sim::milliseconds(1), [] { return sim::canfd::bus_frames().size() == 2; });
            const auto &frames = sim::canfd::bus_frames();
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_TRUE(frames[0].acknowledged);
            EXPECT_TRUE(frames[1].from_node && frames[1].fdf);
            EXPECT_FALSE(frames[1].acknowledged);
            EXPECT_EQ(reg(0x298) & 1u, 0u);  // RX buffer 0 has no new data
            MCAN_ProtocolStatus ps;
            MCAN_getProtocolStatus(kBase, &ps);
            EXPECT_EQ(ps.pxe, current->pxe);
            EXPECT_EQ(ps.lastErrCode, current->lec);
            MCAN_ErrCntStatus ec;
            MCAN_getErrCounters(kBase, &ec);
            EXPECT_EQ(ec.recErrCnt, current->rec);
        });
    }
}

// The receive count: each of the node's FD answers is a form error to a
// controller with FD operation off (protocol-exception handling disabled):
// 9 each while error active, so 14 of them leave it at 126 and the 15th
// makes the controller receive error passive; with FD operation on, the
// first answer received well sets the count above 127 back to 127 (ISO
// 11898-1 allows 119 to 127), the next takes one off.
SIM_TEST(CanFdModel, ReceiveCountFallsWithGoodFrames)
{
    ControllerSetUp c;
    c.fdMode = 0;
    c.pxhdDisable = 1;
    (void)setUp(c);
    const auto exchange = [] {
        const size_t before = sim::canfd::bus_frames().size();
        sendBuffer0(frame(0xC0u, false, false, false, 8));  // a classic frame the node answers
        waitFor(bus().now() + sim::milliseconds(1),
                [before] { return sim::canfd::bus_frames().size() == before + 2; });
    };
    for (uint32_t n = 0; n < 14; n++) {
        exchange();
    }
    MCAN_ErrCntStatus ec;
    MCAN_getErrCounters(kBase, &ec);
    EXPECT_EQ(ec.recErrCnt, 126u);
    MCAN_ProtocolStatus ps;
    MCAN_getProtocolStatus(kBase, &ps);
    EXPECT_EQ(ps.errPassive, 0u);
    exchange();
    MCAN_getErrCounters(kBase, &ec);
    EXPECT_EQ(ec.rpStatus, 1u);
    MCAN_getProtocolStatus(kBase, &ps);
    EXPECT_EQ(ps.errPassive, 1u);
    initMode();
    MCAN_InitParams init;
    MCAN_initOperModeParams(&init);
    init.fdMode = 1;
    init.brsEnable = 1;
    init.darEnable = 1;
    ASSERT_EQ(MCAN_init(kBase, &init), 0);
    normalMode();
    const struct {
        uint32_t rec, rp;
    } after[] = {{127, 0}, {126, 0}};
    for (const auto &a : after) {
        exchange();
        EXPECT_TRUE(sim::canfd::bus_frames().back().acknowledged);
        MCAN_getErrCounters(kBase, &ec);
        EXPECT_EQ(ec.recErrCnt, a.rec);
        EXPECT_EQ(ec.rpStatus, a.rp);
    }
    MCAN_getProtocolStatus(kBase, &ps);
    EXPECT_EQ(ps.errPassive, 0u);
}

// Pending dedicated buffers leave by arbitration order of their
// identifiers (a standard frame before an extended one of the same base,
// the lower buffer first on equal identifiers); the TX FIFO's elements leave
// in the order of their requests.
SIM_TEST(CanFdModel, PendingBuffersLeaveByIdentifier)
{
    ControllerSetUp c;
    c.loopback = true;
    c.txBuffers = 5;
    (void)setUp(c);
    const struct {
        uint32_t id;
        bool xtd;
    } buffers[] = {{0x300, false}, {(0x100u << 18) | 0x15u, true}, {0x100, false}, {0x200, false}, {0x200, false}};
    for (uint32_t b = 0; b < 5; b++) {
        const MCAN_TxBufElement e = frame(buffers[b].id, buffers[b].xtd, true, true, b);
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, b, &e);
    }
    HW_WR_REG32_RAW(kRegs + kTxbar, 0x1Fu);
    while (reg(kTxbrp) != 0u) {
    }
    const uint32_t order[] = {2, 1, 3, 4, 0};
    const auto &sent = sim::canfd::sent_frames();
    ASSERT_EQ(sent.size(), 5u);
    for (uint32_t n = 0; n < 5; n++) {
        EXPECT_EQ(sent[n].dlc, order[n]) << n;  // the DLC names the buffer
    }

    c.txBuffers = 0;
    c.txFifo = 3;
    (void)setUp(c);
    for (uint32_t j = 0; j < 3; j++) {
        const MCAN_TxBufElement e = frame(0x300u - 0x100u * j, false, true, true, j);
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_FIFO, j, &e);
        ASSERT_EQ(MCAN_txBufAddReq(kBase, j), 0);
    }
    while (reg(kTxbrp) != 0u) {
    }
    ASSERT_EQ(sent.size(), 8u);
    for (uint32_t n = 0; n < 3; n++) {
        EXPECT_EQ(sent[5 + n].dlc, n) << n;
    }
}

// A cancelled TX FIFO element that is not the oldest leaves the get index
// where it is: the older elements still leave first. Here a dedicated
// buffer of higher priority holds the bus while element 2 of the FIFO
// (buffers 1 to 4) is cancelled.
SIM_TEST(CanFdModel, CancelledFifoElementKeepsTheFifoOrder)
{
    ControllerSetUp c;
    c.loopback = true;
    c.txFifo = 4;
    (void)setUp(c);
    for (uint32_t b = 0; b < 4; b++) {
        const MCAN_TxBufElement e = frame(b == 0 ? 0x10u : 0x300u, false, true, true, b);
        MCAN_writeMsgRam(kBase, MCAN_MEM_TYPE_BUF, b, &e);
    }
    HW_WR_REG32_RAW(kRegs + kTxbar, 0xFu);
    HW_WR_REG32_RAW(kRegs + 0x2D4, 1u << 2);  // cancellation request: FIFO element in buffer 2
    EXPECT_EQ((reg(0x2C4) >> 8) & 0x1Fu, 1u);  // the FIFO's get index still names buffer 1
    while (reg(kTxbrp) != 0u) {
    }
    const uint32_t order[] = {0, 1, 3};
    const auto &sent = sim::canfd::sent_frames();
    ASSERT_EQ(sent.size(), 3u);
    for (uint32_t n = 0; n < 3; n++) {
        EXPECT_EQ(sent[n].dlc, order[n]) << n;  // the DLC names the buffer
    }
    EXPECT_EQ(reg(0x2DC), 1u << 2);  // cancellation finished for buffer 2 only
}

// Range filters take both their bounds: standard type 0, extended types 0
// (with the extended-ID mask) and 3 (without).
SIM_TEST(CanFdModel, RangeFiltersTakeBothBounds)
{
    ControllerSetUp c;
    c.loopback = true;
    c.lse = 1;
    c.rxFifo0 = 2;
    c.nonMatching = 2;
    (void)setUp(c);
    const MCAN_StdMsgIDFilterElement std = {0x120u, 0x100u, 1u, 0u};
    MCAN_addStdMsgIDFilter(kBase, 0, &std);
    const struct {
        bool xtd;
        uint32_t eft, id;
        bool stored;
    } cases[] = {
        {false, 0, 0x100, true},   {false, 0, 0x120, true},   {false, 0, 0x121, false}, {false, 0, 0x0FF, false},
        {true, 0, 0x10000, true},  {true, 0, 0x10020, true},  {true, 0, 0x10021, false},
        {true, 3, 0x10000, true},  {true, 3, 0x10020, true},  {true, 3, 0x10021, false},
    };
    for (const auto &k : cases) {
        const MCAN_ExtMsgIDFilterElement ext = {0x10000u, 1u, 0x10020u, k.eft};
        MCAN_addExtMsgIDFilter(kBase, 0, &ext);
        sendBuffer0(frame(k.id, k.xtd, false, false, 0));
        MCAN_RxFIFOStatus st{};
        MCAN_getRxFIFOStatus(kBase, &st);
        EXPECT_EQ(st.fillLvl, k.stored ? 1u : 0u) << std::hex << k.id << " type " << k.eft;
        if (st.fillLvl != 0u) {
            EXPECT_EQ(MCAN_writeRxFIFOAck(kBase, 0, st.getIdx), 0);
        }
    }
}
