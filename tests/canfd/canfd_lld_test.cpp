// The CAN FD low-level driver on the simulated controller: init and its
// refusals, bit timing from time quanta, the object tables, options, the
// interrupt handler's reports, and the EDMA runs in internal loopback.
#include <cstring>
#include <string>
#include <vector>

#include <drivers/canfd/canfd_lld.h>
#include <drivers/canfd/canfd_lld_priv.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/HwiP.h>

#include "edma_test_config.h"
#include "hw_access.h"
#include "sim/models/canfd.h"
#include "sim/models/edma.h"
#include "sim/settings.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kRegs = 0x53F7F800u;
constexpr uint32_t kId = 670u;
constexpr uint32_t kFifo1MsgLost = 0x00000080u;  // the interrupt flag of a frame lost by RX FIFO 1

struct Report {
    CANFDLLD_MsgObjHandle obj;
    uintptr_t data;
    uint32_t type;
};

std::vector<Report> gTx, gRx;
std::vector<std::pair<CANFDLLD_MsgObjHandle, uint32_t>> gData;
std::vector<uint32_t> gErr;
std::vector<uint8_t> gRxFirstByte;  // data byte 0 of each frame reported received

CANFDLLD_Object gObj;
CANFDLLD_EdmaChConfig gChCfg;
HwiP_Object gHwi;
uint8_t gTxData[640];
uint8_t gRxData[10 * 72];

sim::Bus &bus() { return sim::Machine::instance().bus(); }

CANFDLLD_MCANInitParams exampleParams()
{
    CANFDLLD_MCANInitParams p{};
    p.fdMode = 1;
    p.brsEnable = 1;
    p.darEnable = 1;
    p.wkupReqEnable = 1;
    p.autoWkupEnable = 1;
    p.tdcEnable = 1;
    p.tdcConfig = {0, 8};
    p.filterConfig = {1, 1, 3, 3};
    p.msgRAMConfig.lss = 127;
    p.msgRAMConfig.lse = 64;
    p.msgRAMConfig.txBufNum = 32;
    p.msgRAMConfig.rxFIFO0size = 64;
    p.msgRAMConfig.rxFIFO1size = 64;
    p.eccConfig = {1, 1, 1};
    return p;
}

// Interrupts, EDMA instance 0, the module clock at 80 MHz, the driver object
// (with EDMA when dma) with the example parameters, the handler on 37.
void start(bool dma, uint32_t edmaIntr = 1)
{
    gTx.clear();
    gRx.clear();
    gData.clear();
    gErr.clear();
    gRxFirstByte.clear();
    startEdma(1, edmaIntr);
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_MCAN, 1), 0);
    ASSERT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_MCAN, SOC_RcmPeripheralClockSource_FAST_CLK,
                                          80000000u),
              0);
    gObj = CANFDLLD_Object{};
    gObj.regBaseAddress = MCAN_BASE_ADDR;
    gObj.initParams = exampleParams();
    gChCfg = CANFDLLD_EdmaChConfig{};
    const uint32_t tx[3] = {8, 9, 13}, rx[3] = {10, 11, 12};
    for (uint32_t k = 0; k < 3; k++) {
        gChCfg.edmaTxChId[k] = tx[k];
        gChCfg.edmaRxChId[k] = rx[k];
    }
    if (dma) {
        gObj.canfdDmaHandle = EDMA_getHandle(0);
        gObj.canfdDmaChCfg = &gChCfg;
    }
}

// Init with the parameters set, the handler on 37, internal loopback.
void bringUp()
{
    ASSERT_EQ(CANFD_lld_init(&gObj), 0);
    HwiP_Params hp;
    HwiP_Params_init(&hp);
    hp.intNum = 37;
    hp.callback = &CANFD_lld_int0Isr;
    hp.args = &gObj;
    ASSERT_EQ(HwiP_construct(&gHwi, &hp), SystemP_SUCCESS);
    CANFDLLD_MCANLoopbackCfgParams lb = {1, CANFDLLD_MCANLoopBackMode_INTERNAL};
    const CANFDLLD_OptionTLV opt = {CANFDLLD_Option_MCAN_LOOPBACK, 8, &lb};
    ASSERT_EQ(CANFD_lld_setOptions(&gObj, &opt), 0);
}

void open(bool dma)
{
    start(dma);
    bringUp();
}

CANFDLLD_MessageObject object(CANFDLLD_Direction dir, uint32_t id, uint32_t dma,
                              CANFDLLD_MCANXidType type = CANFDLLD_MCANXidType_29_BIT)
{
    CANFDLLD_MessageObject m{};
    m.direction = dir;
    m.msgIdType = type;
    m.startMsgId = id;
    m.endMsgId = id;
    m.enableDmaMode = dma;
    return m;
}

// An RX object for the standard identifier 0x10 and two TX objects, none
// with EDMA.
void createRxAndTwoTx(CANFDLLD_MessageObject &rx, CANFDLLD_MessageObject &tx0, CANFDLLD_MessageObject &tx1)
{
    rx = object(CANFDLLD_Direction_RX, 0x10, 0, CANFDLLD_MCANXidType_11_BIT);
    tx0 = object(CANFDLLD_Direction_TX, 0x10, 0);
    tx1 = object(CANFDLLD_Direction_TX, 0x10, 0);
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &rx), 0);
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx0), 0);
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx1), 0);
}

// A driver with EDMA and a DMA RX and a DMA TX object of identifier kId.
void openDmaPair(CANFDLLD_MessageObject &rx, CANFDLLD_MessageObject &tx)
{
    open(true);
    rx = object(CANFDLLD_Direction_RX, kId, 1);
    tx = object(CANFDLLD_Direction_TX, kId, 1);
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &rx), 0);
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx), 0);
}

// Lets virtual time pass by register reads (four cycles each).
void idle(uint32_t reads)
{
    for (uint32_t i = 0; i < reads; i++) {
        (void)MCAN_lld_getIntrStatus(MCAN_BASE_ADDR);
    }
}

// Lets virtual time pass by reads of the protocol status, a read with an
// effect, so the core runs each one rather than skip to the next event.
void step(uint32_t reads)
{
    for (uint32_t i = 0; i < reads; i++) {
        (void)HW_RD_REG32_RAW(kRegs + 0x244);
    }
}

// Sends a frame from a non-DMA TX object's buffer as the driver would
// (a standard identifier, or an extended one when xtd).
void sendFrom(CANFDLLD_MessageObject &m, uint32_t id, bool xtd = false)
{
    MCAN_TxBufElement e;
    MCAN_initTxBufElement(&e);
    e.xtd = xtd ? 1u : 0u;
    e.id = xtd ? id : id << 18;
    for (uint32_t i = 0; i < 64; i++) {
        e.data[i] = static_cast<uint8_t>(id + i);
    }
    MCAN_lld_writeMsgRam(MCAN_BASE_ADDR, MCAN_MEM_TYPE_BUF, m.txElement, &e);
    gObj.txStatus[m.txElement] = 1;
    ASSERT_EQ(MCAN_lld_txBufAddReq(MCAN_BASE_ADDR, m.txElement), 0);
    while ((MCAN_lld_getTxBufReqPend(MCAN_BASE_ADDR) & (1u << m.txElement)) != 0u) {
    }
    // The frame's interrupts are taken by the time the next access returns.
    (void)MCAN_lld_getIntrStatus(MCAN_BASE_ADDR);
}

// A TX object whose buffer is requested with the default element (an FD
// frame with bit-rate switch), as the driver would; it does not wait.
void requestDefaultFrame()
{
    static CANFDLLD_MessageObject tx;
    tx = object(CANFDLLD_Direction_TX, 0x10, 0);
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx), 0);
    MCAN_TxBufElement e;
    MCAN_initTxBufElement(&e);
    MCAN_lld_writeMsgRam(MCAN_BASE_ADDR, MCAN_MEM_TYPE_BUF, tx.txElement, &e);
    gObj.txStatus[tx.txElement] = 1;
    ASSERT_EQ(MCAN_lld_txBufAddReq(MCAN_BASE_ADDR, tx.txElement), 0);
}

void runTx(CANFDLLD_MessageObject &tx, uint32_t frames)
{
    for (uint32_t n = 1; n < frames; n++) {
        while (gTx.size() < n) {
            idle(1);
        }
        ASSERT_EQ(CANFD_lld_writeDmaTriggerNext(&tx), 0);
    }
    while (gTx.size() < frames) {
        idle(1);
    }
}

}  // namespace

extern "C" {
void CANFD_dmaTxCompletionCallback(CANFDLLD_MsgObjHandle m, void *data, uint32_t type)
{
    gTx.push_back({m, reinterpret_cast<uintptr_t>(data), type});
}
void CANFD_dmaRxCompletionCallback(CANFDLLD_MsgObjHandle m, void *data, uint32_t type)
{
    gRx.push_back({m, reinterpret_cast<uintptr_t>(data), type});
}
void CANFD_lld_dataAppCallBack(CANFDLLD_MsgObjHandle m, CANFDLLD_Reason reason)
{
    gData.push_back({m, reason});
    if (reason == CANFDLLD_Reason_RX) {
        gRxFirstByte.push_back(gObj.rxBuffElem.data[0]);
    }
}
void CANFD_lld_errStatusAppCallBack(CANFDLLD_Handle, CANFDLLD_Reason reason, CANFDLLD_ErrStatusResp *resp)
{
    EXPECT_EQ(resp, nullptr);
    gErr.push_back(reason);
}
}

SIM_TEST(CanFdLld, InitRefusals)
{
    start(false);
    EXPECT_EQ(CANFD_lld_init(nullptr), -3);
    gObj.regBaseAddress = 0;
    EXPECT_EQ(CANFD_lld_init(&gObj), -3);
    gObj.regBaseAddress = MCAN_BASE_ADDR + 0x100u;  // not the controller's: no register window
    EXPECT_EQ(CANFD_lld_init(&gObj), -3);
    gObj.regBaseAddress = MCAN_BASE_ADDR;
    gObj.initParams.msgRAMConfig.rxFIFO1size = 127;  // past the end of the message RAM
    EXPECT_EQ(CANFD_lld_init(&gObj), -1);
    EXPECT_EQ(gObj.state, CANFDLLD_DriverState_UNINIT);
    gObj.initParams = exampleParams();
    ASSERT_EQ(CANFD_lld_init(&gObj), 0);
    EXPECT_EQ(gObj.state, CANFDLLD_DriverState_STARTED);
    EXPECT_EQ(gObj.mcanDataSize[15], 64u);
    EXPECT_EQ(CANFD_lld_init(&gObj), -1);
}

SIM_TEST(CanFdLld, DmaOpenNeedsTheEdmaInterrupt)
{
    start(true, 0);
    EXPECT_EQ(CANFD_lld_init(&gObj), -1);
}

// The rates of the registers the driver wrote, as the bus sees them.
SIM_TEST(CanFdLld, BitTimingFromTimeQuanta)
{
    open(false);
    const CANFDLLD_MCANBitTimingParams q = {4, 8, 6, 5, 1, 2, 2, 2, 3, 1};
    ASSERT_EQ(CANFD_lld_configBitTime(&gObj, &q), 0);
    EXPECT_EQ(HW_RD_REG32_RAW(kRegs + 0x21C), (0u << 25) | (3u << 16) | (13u << 8) | 4u);
    EXPECT_EQ(HW_RD_REG32_RAW(kRegs + 0x20C) & 0x1F1FFFu, (1u << 16) | (3u << 8) | (2u << 4) | 0u);
    EXPECT_EQ(sim::canfd::nominal_bps(), 1000000u);
    EXPECT_EQ(sim::canfd::data_bps(), 5000000u);
    MCAN_BitTimingParams read{};
    MCAN_lld_getBitTime(MCAN_BASE_ADDR, &read);
    EXPECT_EQ(read.nomRatePrescalar, 3u);
    EXPECT_EQ(read.nomTimeSeg1, 13u);
    EXPECT_EQ(read.nomTimeSeg2, 4u);
    EXPECT_EQ(read.dataRatePrescalar, 1u);
    EXPECT_EQ(read.dataTimeSeg1, 3u);
    EXPECT_EQ(read.dataTimeSeg2, 2u);
    CANFDLLD_MCANBitTimingParams bad = q;
    bad.nomBrp = 0;
    EXPECT_EQ(CANFD_lld_configBitTime(&gObj, &bad), -1);
    EXPECT_EQ(MCAN_lld_getOpMode(MCAN_BASE_ADDR), MCAN_OPERATION_MODE_NORMAL);
    EXPECT_EQ(CANFD_lld_configBitTime(&gObj, nullptr), -3);
}

SIM_TEST(CanFdLld, ObjectTablesFillUp)
{
    open(false);
    static CANFDLLD_MessageObject tx[33], rx[33];
    for (uint32_t n = 0; n < 32; n++) {
        tx[n] = object(CANFDLLD_Direction_TX, n, 0);
        ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx[n]), 0);
        EXPECT_EQ(tx[n].txElement, n);
    }
    tx[32] = object(CANFDLLD_Direction_TX, 32, 0);
    EXPECT_EQ(CANFD_lld_createMsgObject(&gObj, &tx[32]), -6);
    for (uint32_t n = 0; n < 32; n++) {
        rx[n] = object(CANFDLLD_Direction_RX, 0x1000u + n, 0, CANFDLLD_MCANXidType_11_BIT);
        ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &rx[n]), 0);
    }
    // An 11-bit filter takes the identifier's low 11 bits.
    EXPECT_EQ((HW_RD_REG32_RAW(MCAN_BASE_ADDR + 72u * 32u + 4608u) >> 16) & 0x7FFu, 0u);
    rx[32] = object(CANFDLLD_Direction_RX, 1, 0);
    EXPECT_EQ(CANFD_lld_createMsgObject(&gObj, &rx[32]), -6);  // the 65th object
    EXPECT_EQ(CANFD_lld_deleteMsgObject(&tx[5]), 0);
    EXPECT_EQ(CANFD_lld_createMsgObject(&gObj, &tx[32]), 0);
    EXPECT_EQ(tx[32].txElement, 5u);
    EXPECT_EQ(CANFD_lld_deleteMsgObject(nullptr), -3);
    ASSERT_EQ(CANFD_lld_deInit(&gObj), 0);
    EXPECT_EQ(gObj.msgObjectHandle[0], nullptr);
    EXPECT_EQ(gObj.txMapping[0], &tx[0]);
}

SIM_TEST(CanFdLld, DmaSlots)
{
    open(true);
    static CANFDLLD_MessageObject tx[5];
    for (uint32_t n = 0; n < 3; n++) {
        tx[n] = object(CANFDLLD_Direction_TX, kId, 1);
        ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx[n]), 0);
    }
    tx[3] = object(CANFDLLD_Direction_TX, kId, 1);
    EXPECT_EQ(CANFD_lld_createMsgObject(&gObj, &tx[3]), -6);
    EXPECT_EQ(gObj.msgObjectHandle[3], nullptr);
    EXPECT_EQ(gChCfg.edmaTxChAlloc, 7u);
    tx[4] = object(CANFDLLD_Direction_TX, kId, 0);  // non-DMA objects start at buffer 3
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx[4]), 0);
    EXPECT_EQ(tx[4].txElement, 3u);
    ASSERT_EQ(CANFD_lld_deleteMsgObject(&tx[1]), 0);
    EXPECT_EQ(gChCfg.edmaTxChAlloc, 5u);
    EXPECT_EQ(CANFD_lld_createMsgObject(&gObj, &tx[3]), 0);
    EXPECT_EQ(tx[3].dmaEventNo, 1u);
    // An RX slot past the three that exist is refused.
    static CANFDLLD_MessageObject rx = object(CANFDLLD_Direction_RX, kId, 1);
    rx.txElement = 3;
    EXPECT_EQ(CANFD_lld_createMsgObject(&gObj, &rx), -3);
    EXPECT_EQ(gObj.rxMapping[0], nullptr);
}

SIM_TEST(CanFdLld, OptionsAndTheirRefusals)
{
    open(false);
    CANFDLLD_MCANLoopbackCfgParams lb = {1, CANFDLLD_MCANLoopBackMode_INTERNAL};
    const struct {
        CANFDLLD_Option type;
        int32_t length;
        uint8_t value;
        bool null;
    } refused[] = {
        {CANFDLLD_Option_MCAN_LOOPBACK, 4, 0, false}, {CANFDLLD_Option_MCAN_POWER_DOWN, 1, 2, false},
        {CANFDLLD_Option_MCAN_MODE, 1, 2, false},     {CANFDLLD_Option_MCAN_MODE, 1, 0, true},
        {CANFDLLD_Option_MCAN_ERROR_COUNTER, 4, 0, false},
    };
    for (const auto &c : refused) {
        uint8_t v = c.value;
        const CANFDLLD_OptionTLV o = {c.type, c.length,
                                      c.null ? nullptr : (c.type == CANFDLLD_Option_MCAN_LOOPBACK ? (void *)&lb : &v)};
        EXPECT_EQ(CANFD_lld_setOptions(&gObj, &o), -3) << int(c.type);
    }
    EXPECT_EQ(CANFD_lld_setOptions(&gObj, nullptr), -3);
    uint8_t down = 1;
    const CANFDLLD_OptionTLV o = {CANFDLLD_Option_MCAN_POWER_DOWN, 1, &down};
    ASSERT_EQ(CANFD_lld_setOptions(&gObj, &o), 0);
    EXPECT_EQ(gObj.state, CANFDLLD_DriverState_SLEEP);
    down = 0;
    ASSERT_EQ(CANFD_lld_setOptions(&gObj, &o), 0);
    EXPECT_EQ(gObj.state, CANFDLLD_DriverState_STARTED);
    EXPECT_EQ(MCAN_lld_getOpMode(MCAN_BASE_ADDR), MCAN_OPERATION_MODE_NORMAL);
}

// Frames in an RX FIFO reach only the object whose filter they matched;
// completions are counted once per reported buffer.
SIM_TEST(CanFdLld, ReceiveAndCompletionReports)
{
    start(false);
    gObj.initParams.filterConfig.anfs = 0;  // non-matching standard frames to FIFO 0
    bringUp();

    static CANFDLLD_MessageObject rx, tx0, tx1;
    createRxAndTwoTx(rx, tx0, tx1);

    sendFrom(tx0, 0x20);  // matches no filter: FIFO 0, no object's
    sendFrom(tx1, 0x10);  // the RX object's dedicated buffer
    EXPECT_EQ(rx.interruptsRxed, 1u);
    EXPECT_EQ(tx0.interruptsRxed, 1u);
    EXPECT_EQ(tx1.interruptsRxed, 1u);
    std::vector<std::pair<CANFDLLD_MsgObjHandle, uint32_t>> expected = {
        {&tx0, CANFDLLD_Reason_TX_COMPLETION}, {&tx1, CANFDLLD_Reason_TX_COMPLETION}, {&rx, CANFDLLD_Reason_RX}};
    EXPECT_EQ(gData, expected);
    EXPECT_EQ(gObj.rxBuffElem.data[1], 0x11u);
    MCAN_RxFIFOStatus st{};
    MCAN_lld_getRxFIFOStatus(MCAN_BASE_ADDR, &st);
    EXPECT_EQ(st.fillLvl, 0u);  // the stray frame was acknowledged
}

// A deleted RX object's filter no longer takes frames, and a frame of its
// that the handler had not yet taken is dropped: an object of the other
// identifier kind that gets the same buffer (and the filter index of its
// own list) receives only its own frames.
SIM_TEST(CanFdLld, DeletedRxObjectFilterTakesNoFrames)
{
    open(false);
    static CANFDLLD_MessageObject tx, gone, rx;
    tx = object(CANFDLLD_Direction_TX, 0x10, 0);
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx), 0);
    for (const CANFDLLD_MCANXidType kind : {CANFDLLD_MCANXidType_11_BIT, CANFDLLD_MCANXidType_29_BIT}) {
        const bool xtd = kind == CANFDLLD_MCANXidType_29_BIT;
        const uint32_t goneId = xtd ? 0x1234567u : 0x10u, newId = xtd ? 0x20u : 0x1ABCDEu;
        gData.clear();
        gone = object(CANFDLLD_Direction_RX, goneId, 0, kind);
        ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &gone), 0);
        const uintptr_t key = HwiP_disable();
        sendFrom(tx, goneId, xtd);  // lands in the buffer; the handler has not run
        ASSERT_EQ(CANFD_lld_deleteMsgObject(&gone), 0);
        rx = object(CANFDLLD_Direction_RX, newId, 0,
                    xtd ? CANFDLLD_MCANXidType_11_BIT : CANFDLLD_MCANXidType_29_BIT);
        ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &rx), 0);
        ASSERT_EQ(rx.rxElement, gone.rxElement);
        HwiP_restore(key);
        sendFrom(tx, goneId, xtd);  // the deleted object's identifier
        sendFrom(tx, newId, !xtd);
        const std::vector<std::pair<CANFDLLD_MsgObjHandle, uint32_t>> expected = {
            {&tx, CANFDLLD_Reason_TX_COMPLETION},
            {&tx, CANFDLLD_Reason_TX_COMPLETION},
            {&tx, CANFDLLD_Reason_TX_COMPLETION},
            {&rx, CANFDLLD_Reason_RX}};
        EXPECT_EQ(gData, expected) << "deleted " << (xtd ? "extended" : "standard");
        EXPECT_EQ(gObj.rxBuffElem.data[0], static_cast<uint8_t>(newId));
        ASSERT_EQ(CANFD_lld_deleteMsgObject(&rx), 0);
    }
}

struct FaultCase {
    const char *name;
    std::vector<uint32_t> err;
    std::vector<uint32_t> data;
    CANFDLLD_DriverState state;
};

TEST(CanFdLld, ErrorReportsFromFaultSwitches)
{
    const FaultCase cases[] = {
        // A bus held dominant: a bit error in the data phase, then the count
        // runs past 255; without retransmission the frame is given up.
        {"can.busoff",
         {CANFDLLD_Reason_BUSOFF, CANFDLLD_Reason_PROTOCOL_ERR_DATA_PHASE},
         {CANFDLLD_Reason_TX_CANCELED},
         CANFDLLD_DriverState_STOPPED},
        {"can.protocol_errors",
         {CANFDLLD_Reason_PROTOCOL_ERR_DATA_PHASE},
         {CANFDLLD_Reason_TX_CANCELED},
         CANFDLLD_DriverState_STARTED},
    };
    static const FaultCase *current;
    for (const auto &c : cases) {
        std::string error;
        sim::settings_clear();
        ASSERT_TRUE(sim::settings_set(c.name, "1", &error)) << error;
        current = &c;
        sim::testing::run_on_core([] {
            open(false);
            requestDefaultFrame();
            while (gErr.empty()) {
                idle(1);
            }
            (void)MCAN_lld_getIntrStatus(MCAN_BASE_ADDR);
            EXPECT_EQ(gErr, current->err);
            std::vector<uint32_t> data;
            for (const auto &d : gData) {
                data.push_back(d.second);
            }
            EXPECT_EQ(data, current->data);
            EXPECT_EQ(gObj.state, current->state);
        });
    }
    sim::settings_clear();
}

SIM_TEST(CanFdLld, WriteDmaArgumentsAndFillBytes)
{
    open(true);
    static CANFDLLD_MessageObject tx = object(CANFDLLD_Direction_TX, kId, 1);
    ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx), 0);
    EXPECT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 65, 1, gTxData), -3);
    EXPECT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 64, 0, gTxData), -3);
    EXPECT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_CLASSIC, 9, 1, gTxData), -3);
    EXPECT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 8, 1, nullptr), -3);
    for (uint32_t i = 0; i < sizeof gTxData; i++) {
        gTxData[i] = static_cast<uint8_t>(i);
    }
    // 18 bytes: DLC 11 (20 bytes), the two bytes past the length filled.
    ASSERT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 18, 1, gTxData), 0);
    EXPECT_EQ(CANFD_lld_writeDmaTriggerNext(&tx), -4);  // still pending
    EXPECT_EQ((bus().peek(MCAN_BASE_ADDR + 4u, 4) >> 16) & 0xFu, 11u);
    EXPECT_EQ(bus().peek(MCAN_BASE_ADDR + 8u + 16u, 4), 0xCCCC1110u);
    while (gTx.empty()) {
        idle(1);
    }
    EXPECT_EQ(gTx[0].type, CANFDLLD_DMA_RUN_COMPLETE);
}

// Ten frames from one array into another: per-frame callbacks with the data
// pointer past the frame, and no copy from beyond the caller's array.
SIM_TEST(CanFdLld, DmaRunsInLoopback)
{
    static CANFDLLD_MessageObject rx, tx;
    openDmaPair(rx, tx);
    for (uint32_t i = 0; i < sizeof gTxData; i++) {
        gTxData[i] = static_cast<uint8_t>(i * 7u);
    }
    std::vector<sim::Access> log;
    bus().set_access_log(&log);
    ASSERT_EQ(CANFD_lld_readDmaConfig(&rx, gRxData, 10), 0);
    ASSERT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 64, 10, gTxData), 0);
    runTx(tx, 10);
    while (gRx.size() < 10) {
        idle(1);
    }
    bus().set_access_log(nullptr);
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(gTx[k].data, reinterpret_cast<uintptr_t>(gTxData + 64 * (k + 1)));
        EXPECT_EQ(gTx[k].type, k == 9 ? 2u : 1u);
        EXPECT_EQ(gRx[k].data, reinterpret_cast<uintptr_t>(gRxData + 72 * (k + 1)));
        EXPECT_EQ(gRx[k].type, k == 9 ? 2u : 1u);
        EXPECT_EQ(std::memcmp(gRxData + 72 * k + 8, gTxData + 64 * k, 64), 0) << k;
    }
    const uint32_t end = static_cast<uint32_t>(SOC_virtToPhy(gTxData + sizeof gTxData));
    for (const auto &a : log) {
        if (a.initiator == sim::Initiator::kDma && !a.is_write) {
            EXPECT_FALSE(a.addr >= end && a.addr < end + 64u) << std::hex << a.addr;
        }
    }
    // Deleting an object leaves its channel disarmed.
    ASSERT_EQ(CANFD_lld_readDmaConfig(&rx, gRxData, 10), 0);
    EXPECT_NE(sim::edma::controller(0).event_enables() & (1ull << 10), 0u);
    ASSERT_EQ(CANFD_lld_deleteMsgObject(&rx), 0);
    EXPECT_EQ(sim::edma::controller(0).event_enables() & (1ull << 10), 0u);
}

// Elements that finish while the EDMA interrupt waits are each reported; a
// frame left over from a finished run does not start the next one. Only the
// EDMA completion interrupt waits: the controller's handler frees the
// dedicated buffer for the next frame.
SIM_TEST(CanFdLld, RxRunsCountEveryElementAndDropStaleEvents)
{
    constexpr uint32_t kEdmaCompletionIntr = 31;
    static CANFDLLD_MessageObject rx, tx;
    openDmaPair(rx, tx);
    ASSERT_EQ(CANFD_lld_readDmaConfig(&rx, gRxData, 3), 0);
    const uint32_t wasEnabled = HwiP_disableInt(kEdmaCompletionIntr);
    ASSERT_NE(wasEnabled, 0u);
    ASSERT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 64, 1, gTxData), 0);
    for (uint32_t n = 0; n < 2; n++) {
        while ((MCAN_lld_getTxBufReqPend(MCAN_BASE_ADDR) & 1u) != 0u) {
        }
        ASSERT_EQ(CANFD_lld_writeDmaTriggerNext(&tx), 0);
    }
    while ((MCAN_lld_getTxBufReqPend(MCAN_BASE_ADDR) & 1u) != 0u) {
    }
    idle(400);
    HwiP_enableInt(kEdmaCompletionIntr);
    while (gRx.size() < 3) {
        idle(1);
    }
    EXPECT_EQ(gRx[2].type, 2u);
    EXPECT_EQ(gRx[2].data, reinterpret_cast<uintptr_t>(gRxData + 216));

    // A frame after the run, then a new run of one: only the next frame counts.
    gTxData[0] = 0x5A;
    ASSERT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 64, 1, gTxData), 0);
    while ((MCAN_lld_getTxBufReqPend(MCAN_BASE_ADDR) & 1u) != 0u) {
    }
    idle(400);
    gRx.clear();
    std::memset(gRxData, 0, sizeof gRxData);
    ASSERT_EQ(CANFD_lld_readDmaConfig(&rx, gRxData, 1), 0);
    idle(8000);  // longer than a frame: a stale event would have started the run
    EXPECT_TRUE(gRx.empty());
    gTxData[0] = 0xA5;
    ASSERT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 64, 1, gTxData), 0);
    while (gRx.empty()) {
        idle(1);
    }
    EXPECT_EQ(gRxData[8], 0xA5u);
}

// Runs the parameter set cannot count are refused before anything is sent
// or armed; the longest it can count are taken.
SIM_TEST(CanFdLld, DmaRunsBeyondTheParameterSetCountAreRefused)
{
    static CANFDLLD_MessageObject rx, tx;
    openDmaPair(rx, tx);
    EXPECT_EQ(CANFD_lld_readDmaConfig(&rx, gRxData, 65536), -3);
    EXPECT_EQ(sim::edma::controller(0).event_enables() & (1ull << 10), 0u);
    EXPECT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 64, 65537, gTxData), -3);
    EXPECT_EQ(MCAN_lld_getTxBufReqPend(MCAN_BASE_ADDR), 0u);
    EXPECT_EQ(gObj.txStatus[tx.txElement], 0u);
    EXPECT_EQ(CANFD_lld_readDmaConfig(&rx, gRxData, 65535), 0);
    EXPECT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 64, 65536, gTxData), 0);
}

// A driver object init never brought up: every call that would program the
// controller or run EDMA is refused and touches nothing.
SIM_TEST(CanFdLld, CallsOnAnUninitialisedDriverAreRefused)
{
    start(true);
    static CANFDLLD_MessageObject tx = object(CANFDLLD_Direction_TX, kId, 1);
    static CANFDLLD_MessageObject rx = object(CANFDLLD_Direction_RX, kId, 1);
    tx.ptrCanFdObj = &gObj;
    rx.ptrCanFdObj = &gObj;
    // Its EDMA record open (as by an open without init): only the state refuses.
    ASSERT_EQ(CANFD_lld_dmaOpen(&gObj, &gChCfg), 0);
    const CANFDLLD_MCANBitTimingParams q = {4, 8, 6, 5, 1, 2, 2, 2, 3, 1};
    uint8_t mode = 0;
    const CANFDLLD_OptionTLV opt = {CANFDLLD_Option_MCAN_MODE, 1, &mode};
    std::vector<sim::Access> log;
    bus().set_access_log(&log);
    EXPECT_EQ(CANFD_lld_writeDma(&tx, kId, CANFDLLD_MCANFrameType_FD, 20, 2, gTxData), -3);
    EXPECT_EQ(CANFD_lld_writeDmaTriggerNext(&tx), -3);
    EXPECT_EQ(CANFD_lld_readDmaConfig(&rx, gRxData, 2), -3);
    EXPECT_EQ(CANFD_lld_createMsgObject(&gObj, &rx), -3);
    EXPECT_EQ(CANFD_lld_configBitTime(&gObj, &q), -3);
    EXPECT_EQ(CANFD_lld_setOptions(&gObj, &opt), -3);
    bus().set_access_log(nullptr);
    EXPECT_TRUE(log.empty()) << log.size() << " accesses, the first at 0x" << std::hex << log[0].addr;
}

// The filter of an RX object has the index of its buffer: an object whose
// index lies past the configured list of its identifier kind is refused
// and holds no slot.
SIM_TEST(CanFdLld, RxObjectsBeyondTheFilterListAreRefused)
{
    start(false);
    gObj.initParams.msgRAMConfig.lss = 2;
    gObj.initParams.msgRAMConfig.lse = 3;
    ASSERT_EQ(CANFD_lld_init(&gObj), 0);
    static CANFDLLD_MessageObject rx[5];
    const struct {
        CANFDLLD_MCANXidType type;
        int32_t status;
    } cases[] = {
        {CANFDLLD_MCANXidType_11_BIT, 0},  {CANFDLLD_MCANXidType_11_BIT, 0}, {CANFDLLD_MCANXidType_11_BIT, -6},
        {CANFDLLD_MCANXidType_29_BIT, 0},  {CANFDLLD_MCANXidType_29_BIT, -6},
    };
    for (uint32_t n = 0; n < 5; n++) {
        rx[n] = object(CANFDLLD_Direction_RX, 0x100u + n, 0, cases[n].type);
        EXPECT_EQ(CANFD_lld_createMsgObject(&gObj, &rx[n]), cases[n].status) << n;
    }
    EXPECT_EQ(gObj.rxMapping[2], &rx[3]);
    EXPECT_EQ(gObj.rxMapping[3], nullptr);
    EXPECT_EQ(gObj.msgObjectHandle[3], nullptr);
}

// Frames lost by a full RX FIFO (one element here) reach the error hook,
// also when the loss is the only flag raised (the flags of the frames
// cleared before the handler runs).
TEST(CanFdLld, FramesLostByAFullFifoAreReported)
{
    static const struct {
        uint32_t anfs, reason;
        bool lossAlone;
    } cases[] = {{0, CANFDLLD_Reason_RX_FIFO0_MSG_LOST, false},
                 {1, CANFDLLD_Reason_RX_FIFO1_MSG_LOST, false},
                 {0, CANFDLLD_Reason_RX_FIFO0_MSG_LOST, true},
                 {1, CANFDLLD_Reason_RX_FIFO1_MSG_LOST, true}};
    static uint32_t anfs, reason;
    static bool lossAlone;
    for (const auto &c : cases) {
        anfs = c.anfs;
        reason = c.reason;
        lossAlone = c.lossAlone;
        sim::testing::run_on_core([] {
            start(false);
            gObj.initParams.filterConfig.anfs = anfs;  // non-matching standard frames to FIFO 0 or 1
            gObj.initParams.msgRAMConfig.rxFIFO0size = 1;
            gObj.initParams.msgRAMConfig.rxFIFO1size = 1;
            bringUp();
            static CANFDLLD_MessageObject tx = object(CANFDLLD_Direction_TX, 0x20, 0);
            tx = object(CANFDLLD_Direction_TX, 0x20, 0);
            ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &tx), 0);
            const uintptr_t key = HwiP_disable();
            sendFrom(tx, 0x20);
            sendFrom(tx, 0x21);
            if (lossAlone) {
                const uint32_t lost = anfs == 0 ? MCAN_INTR_SRC_RX_FIFO0_MSG_LOST : kFifo1MsgLost;
                MCAN_lld_clearIntrStatus(MCAN_BASE_ADDR, MCAN_lld_getIntrStatus(MCAN_BASE_ADDR) & ~lost);
            }
            HwiP_restore(key);
            idle(100);
            EXPECT_EQ(gErr, std::vector<uint32_t>{reason}) << "FIFO " << anfs << (lossAlone ? ", loss alone" : "");
        });
    }
}

// A frame that lands in a dedicated RX buffer while the handler takes the
// one before it: the handler starts at offsets across the second frame's
// arrival. The first frame is reported once with its own data; the second
// once with its own, or not at all when it came while the buffer still held
// the first (the controller then stores it nowhere: no filter takes it).
SIM_TEST(CanFdLld, DedicatedBufferFrameDuringTheHandlerIsReportedOnce)
{
    open(false);
    static CANFDLLD_MessageObject rx, tx0, tx1;
    createRxAndTwoTx(rx, tx0, tx1);
    // Frames A (data from 0x10) and B (from 0x90), both of identifier 0x10:
    // A leaves first (the lower buffer), B right after it.
    const auto both = [] {
        for (auto *m : {&tx0, &tx1}) {
            MCAN_TxBufElement e;
            MCAN_initTxBufElement(&e);
            e.id = 0x10u << 18;
            for (uint32_t i = 0; i < 64; i++) {
                e.data[i] = static_cast<uint8_t>((m == &tx0 ? 0x10u : 0x90u) + i);
            }
            MCAN_lld_writeMsgRam(MCAN_BASE_ADDR, MCAN_MEM_TYPE_BUF, m->txElement, &e);
            gObj.txStatus[m->txElement] = 1;
            ASSERT_EQ(MCAN_lld_txBufAddReq(MCAN_BASE_ADDR, m->txElement), 0);
        }
    };
    const auto landed = [] {
        MCAN_RxNewDataStatus nd;
        MCAN_lld_getNewDataStatus(MCAN_BASE_ADDR, &nd);
        return (nd.statusLow & (1u << rx.rxElement)) != 0u;
    };
    const auto &sent = sim::canfd::sent_frames();
    const std::vector<uint8_t> a = {0x10}, ab = {0x10, 0x90};
    uint32_t bothReported = 0, secondRefused = 0;
    // First a run that measures the gap from A's end to B's, a step (a read
    // of the protocol status: a wait on it is not skipped) and the
    // handler's time; then the handler starts a step later each run, from
    // a microsecond more than its time before B lands to one after.
    sim::Time gap = 0, stepTime = 0, handlerTime = 0;
    uint32_t steps = 1;
    for (uint32_t offset = 0; offset < steps; offset++) {
        gRxFirstByte.clear();
        const size_t before = sent.size();
        const uintptr_t key = HwiP_disable();
        both();
        while (!landed()) {
        }
        const sim::Time aEnd = sent[before].end;
        if (gap == 0) {
            sim::Time t = bus().now();
            step(100);
            stepTime = (bus().now() - t) / 100;
            while (sent.size() < before + 2) {
                idle(1);
            }
            gap = sent[before + 1].end - aEnd;
            t = bus().now();
            HwiP_restore(key);
            handlerTime = bus().now() - t;
            idle(200);
            steps = static_cast<uint32_t>((handlerTime + sim::microseconds(2)) / stepTime);
            ASSERT_EQ(gRxFirstByte, a);
            continue;
        }
        while (bus().now() < aEnd + gap - handlerTime - sim::microseconds(1)) {
            step(1);
        }
        step(offset);
        HwiP_restore(key);
        while (sent.size() < before + 2) {
            idle(1);
        }
        idle(200);
        if (gRxFirstByte == ab) {
            bothReported++;
        } else if (gRxFirstByte == a) {
            secondRefused++;
        } else {
            ADD_FAILURE() << "offset " << offset << ": " << gRxFirstByte.size() << " reports, the first with 0x"
                          << std::hex << (gRxFirstByte.empty() ? 0 : gRxFirstByte[0]);
        }
    }
    EXPECT_GT(bothReported, 0u);  // the sweep spans the handler
    EXPECT_GT(secondRefused, 0u);
}

// With automatic retransmission the driver's bus-off handling is reached by
// the error count alone: each protocol error counts 8 and the 32nd takes it
// past 255.
TEST(CanFdLld, BusOffReachedByCountingErrors)
{
    std::string error;
    sim::settings_clear();
    ASSERT_TRUE(sim::settings_set("can.protocol_errors", "32", &error)) << error;
    sim::testing::run_on_core([] {
        start(false);
        gObj.initParams.darEnable = 0;
        bringUp();
        requestDefaultFrame();
        const sim::Time limit = bus().now() + sim::milliseconds(20);
        while (gObj.state != CANFDLLD_DriverState_STOPPED && bus().now() < limit) {
            idle(1);
        }
        EXPECT_EQ(gObj.state, CANFDLLD_DriverState_STOPPED);
        EXPECT_EQ(gObj.busOffInterrupts, 1u);
        EXPECT_EQ(gObj.protoDataErrInterrupts, 32u);  // bit-rate-switched frames: data-phase errors
        EXPECT_TRUE(gData.empty());                    // neither sent nor given up
    });
    sim::settings_clear();
}

// Deleting a TX object gives its frame up: a request still pending is
// cancelled, a frame on the bus ends its attempt before the delete returns,
// and the report the frame was due goes to no one. The next object on that
// buffer hears only of its own frames, and the old frame never goes out
// after the delete: one whose report the handler had not yet given, one on
// the bus, and one waiting in bus-off with automatic retransmission.
enum class OldFrame { kUnreported, kOnTheBus, kInBusOff };

struct DeleteTxCase {
    const char *name;
    OldFrame old;
};

TEST(CanFdLld, DeletedTxObjectFrameIsGivenUp)
{
    const DeleteTxCase cases[] = {
        {"done, its report not yet given", OldFrame::kUnreported},
        {"on the bus", OldFrame::kOnTheBus},
        {"waiting in bus-off", OldFrame::kInBusOff},
    };
    static const DeleteTxCase *current;
    for (const auto &c : cases) {
        std::string error;
        sim::settings_clear();
        if (c.old == OldFrame::kInBusOff) {
            ASSERT_TRUE(sim::settings_set("can.busoff", "1", &error)) << error;
        }
        current = &c;
        sim::testing::run_on_core([] {
            SCOPED_TRACE(current->name);
            start(false);
            gObj.initParams.darEnable = 0;  // automatic retransmission
            bringUp();
            static CANFDLLD_MessageObject gone, next;
            gone = object(CANFDLLD_Direction_TX, 0x10, 0);
            ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &gone), 0);
            const auto &sent = sim::canfd::sent_frames();
            uintptr_t key = 0;
            switch (current->old) {
            case OldFrame::kUnreported:
                key = HwiP_disable();
                sendFrom(gone, 0x55);
                break;
            case OldFrame::kOnTheBus: {
                MCAN_TxBufElement e;
                MCAN_initTxBufElement(&e);
                e.id = 0x55u << 18;
                MCAN_lld_writeMsgRam(MCAN_BASE_ADDR, MCAN_MEM_TYPE_BUF, gone.txElement, &e);
                gObj.txStatus[gone.txElement] = 1;
                ASSERT_EQ(MCAN_lld_txBufAddReq(MCAN_BASE_ADDR, gone.txElement), 0);  // it starts at once
                break;
            }
            case OldFrame::kInBusOff:
                gObj.txStatus[gone.txElement] = 1;
                ASSERT_EQ(MCAN_lld_txBufAddReq(MCAN_BASE_ADDR, gone.txElement), 0);
                while (gObj.state != CANFDLLD_DriverState_STOPPED) {
                    idle(1);
                }
                gData.clear();
                break;
            }
            const size_t before = sent.size();
            ASSERT_EQ(CANFD_lld_deleteMsgObject(&gone), 0);
            EXPECT_EQ(MCAN_lld_getTxBufReqPend(MCAN_BASE_ADDR) & (1u << gone.txElement), 0u);
            // The frame on the bus ended its attempt (acknowledged in loopback)
            // before the delete returned.
            const size_t after = before + (current->old == OldFrame::kOnTheBus ? 1u : 0u);
            EXPECT_EQ(sent.size(), after);
            next = object(CANFDLLD_Direction_TX, 0x10, 0);
            ASSERT_EQ(CANFD_lld_createMsgObject(&gObj, &next), 0);
            ASSERT_EQ(next.txElement, gone.txElement);
            if (current->old == OldFrame::kUnreported) {
                HwiP_restore(key);
            }
            if (current->old == OldFrame::kInBusOff) {
                const uint8_t normal = 0;
                const CANFDLLD_OptionTLV mode = {CANFDLLD_Option_MCAN_MODE, 1, const_cast<uint8_t *>(&normal)};
                ASSERT_EQ(CANFD_lld_setOptions(&gObj, &mode), 0);  // the recovery starts
            }
            const sim::Time limit = bus().now() + sim::milliseconds(5);
            while (bus().now() < limit) {
                step(1);  // not a wait the core skips past the last event
            }
            EXPECT_EQ(sent.size(), after) << "the deleted object's frame went out after the delete";
            for (const auto &d : gData) {
                EXPECT_NE(d.first, &next) << "a report of the deleted object's frame";
                EXPECT_NE(d.first, &gone) << "a report after the delete";
            }
            gData.clear();
            const size_t own = sent.size();
            sendFrom(next, 0x66);
            const std::vector<std::pair<CANFDLLD_MsgObjHandle, uint32_t>> expected = {
                {&next, CANFDLLD_Reason_TX_COMPLETION}};
            EXPECT_EQ(gData, expected);
            ASSERT_EQ(sent.size(), own + 1);
            EXPECT_EQ(sent.back().id, 0x66u);
        });
    }
    sim::settings_clear();
}
