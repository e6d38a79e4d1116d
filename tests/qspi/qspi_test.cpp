// QSPI driver on the simulated controller with the NOR flash chip on chip
// select 0: command frames, memory-mapped reads by CPU and EDMA, open rules.
#include <cstring>
#include <string>
#include <vector>

#include <drivers/edma/edma.h>
#include <drivers/qspi/qspi.h>
#include <drivers/soc/soc.h>
#include <drivers/soc/soc_rcm.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SystemP.h>

#include "sim/models/qspi.h"
#include "sim/testing.h"

namespace {

constexpr uint32_t kCpu = 0u;  // configuration index: CPU copies
constexpr uint32_t kDma = 1u;  // configuration index: EDMA reads

std::vector<std::string> transcript() { return sim::qspi::transcript(); }

}  // namespace

// The EDMA and QSPI tables below are the driver's instance lists, found by index: one EDMA
// instance, filled in by start(), and two QSPI instances, kCpu and kDma.
EDMA_Attrs gEdmaAttrs[1];
EDMA_Object gEdmaObjects[1];
EDMA_Config gEdmaConfig[1] = {{&gEdmaAttrs[0], &gEdmaObjects[0]}};
uint32_t gEdmaConfigNum = 1;

// With gQspiConfigNum at 2, index 2 is out of range, which OpenRules relies on when open(2u)
// returns nullptr.
QSPI_Attrs gQspiAttrs[2];
QSPI_Object gQspiObjects[2];
QSPI_Config gQspiConfig[2] = {{&gQspiAttrs[0], &gQspiObjects[0]}, {&gQspiAttrs[1], &gQspiObjects[1]}};
uint32_t gQspiConfigNum = 2;

namespace {

// Value-initialised, so every field not set here is zero, including frmFmt, which gives SPI mode
// 0. Only the receive lines and the DMA flag differ between instances. The 80 MHz input clock
// matches the frequency start() gives the QSPI module.
QSPI_Attrs attrs(uint32_t rxLines, uint32_t dma)
{
    QSPI_Attrs a{};
    a.baseAddr = sim::qspi::kBase;
    a.memMapBaseAddr = sim::qspi::kWindow;
    a.inputClkFreq = 80000000u;
    a.wrdLen = 8u;
    a.intrNum = 29u;
    a.intrPriority = 7u;
    a.rxLines = rxLines;
    a.dmaEnable = dma;
    return a;
}

// Device start-up as the programs do it; the EDMA instance with or without
// its completion interrupt.
void start(uint32_t edmaInterrupt = 1u)
{
    HwiP_init();
    ClockP_init();
    HwiP_enable();
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_QSPI, 1), 0);
    ASSERT_EQ(SOC_moduleClockEnable(SOC_RcmPeripheralId_APPSS_EDMA, 1), 0);
    ASSERT_EQ(SOC_moduleSetClockFrequency(SOC_RcmPeripheralId_APPSS_QSPI, SOC_RcmPeripheralClockSource_FAST_CLK,
                                          80000000u),
              0);
    // The attributes are reset on each call, so EDMA settings left by an earlier test or loop pass
    // do not carry over.
    EDMA_Attrs &e = gEdmaAttrs[0];
    e = EDMA_Attrs{};
    e.baseAddr = 0x56000000u;
    e.compIntrNumber = 31u;
    e.intrAggEnableAddr = 0x56060214u;
    e.intrAggEnableMask = 0x1FDu;
    e.intrAggStatusAddr = 0x56060218u;
    e.intrAggClearMask = 0x2u;
    // Every bit of the channel, tcc and param-set ownership words is set. Bit 0 of the first
    // reserved-channel word is set.
    e.initPrms.ownResource.dmaCh[0] = e.initPrms.ownResource.dmaCh[1] = 0xFFFFFFFFu;
    e.initPrms.ownResource.qdmaCh = 0xFFu;
    e.initPrms.ownResource.tcc[0] = e.initPrms.ownResource.tcc[1] = 0xFFFFFFFFu;
    for (uint32_t &w : e.initPrms.ownResource.paramSet) {
        w = 0xFFFFFFFFu;
    }
    e.initPrms.reservedDmaCh[0] = 1u;
    EDMA_init();
    EDMA_Params ep;
    // The caller picks interrupt or no interrupt; DmaReadOfChunkAndRemainder runs the same read
    // both ways.
    ep.intrEnable = edmaInterrupt;
    ASSERT_NE(EDMA_open(0, &ep), nullptr);
    // Both QSPI instances go back to single-line reads before QSPI_init, undoing any wrdLen,
    // frmFmt or rxLines change an earlier test made.
    gQspiAttrs[kCpu] = attrs(QSPI_RX_LINES_SINGLE, 0u);
    gQspiAttrs[kDma] = attrs(QSPI_RX_LINES_SINGLE, 1u);
    QSPI_init();
}

// The driver takes the attributes as they stand at open, so tests change gQspiAttrs before calling
// this. A refused open returns nullptr, and the setters are skipped.
QSPI_Handle open(uint32_t index)
{
    QSPI_Params p{0u};
    QSPI_Handle h = QSPI_open(index, &p);
    if (h != nullptr) {
        // Single-line reads (03, no dummy clocks) unless a test sets others.
        QSPI_setReadCmd(h, 0x03u);
        QSPI_setWriteCmd(h, 0x02u);
        QSPI_setAddressByteCount(h, 3u);
        QSPI_setDummyBitCount(h, 0u);
    }
    return h;
}

// The default address QSPI_CMD_INVALID_ADDR leaves the frame without an address phase. The frame
// length counts the opcode as one, the address as one and each data byte: 0x06 alone gives 1, and
// 0x02 with an address and 256 bytes gives 258.
int32_t command(QSPI_Handle h, uint8_t cmd, uint32_t addr = QSPI_CMD_INVALID_ADDR, const void *data = nullptr,
                uint32_t len = 0)
{
    QSPI_WriteCmdParams w;
    QSPI_writeCmdParams_init(&w);
    w.cmd = cmd;
    w.cmdAddr = addr;
    w.txDataBuf = data;
    w.txDataLen = len;
    return QSPI_writeCmd(h, &w);
}

// A read command with no address phase; the chip's transcript records it as the opcode followed by
// the byte count, as in "9F/3".
int32_t readCommand(QSPI_Handle h, uint8_t cmd, void *buf, uint32_t len)
{
    QSPI_ReadCmdParams r;
    QSPI_readCmdParams_init(&r);
    r.cmd = cmd;
    r.rxDataBuf = buf;
    r.rxDataLen = len;
    return QSPI_readCmd(h, &r);
}

// A memory-mapped read of count bytes from offset into the flash window; on the kDma instance the
// driver splits it between CPU copies and EDMA.
int32_t readWindow(QSPI_Handle h, uint32_t offset, void *buf, uint32_t count)
{
    QSPI_Transaction t;
    QSPI_transaction_init(&t);
    t.addrOffset = offset;
    t.buf = buf;
    t.count = count;
    return QSPI_readMemMapMode(h, &t);
}

// Stops at the first mismatch, so a shifted read reports one failure instead of one per byte.
void expectFlashContent(const uint8_t *buf, uint32_t offset, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        if (buf[i] != sim::qspi::flash_byte(offset + i)) {
            ADD_FAILURE() << "byte " << i << " of the read at 0x" << std::hex << offset;
            return;
        }
    }
}

}  // namespace

SIM_TEST(QspiFrame, OpcodeOnlyAndPageProgramFrames)
{
    start();
    QSPI_Handle h = open(kCpu);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(command(h, 0x06), SystemP_SUCCESS);
    EXPECT_EQ(gQspiObjects[kCpu].frmLength, 1u);
    // Bytes are ~i, so the page starts FF FE FD, which the transcript prefix check finds right
    // after 02 and the address 012300.
    static uint8_t page[256];
    for (uint32_t i = 0; i < 256; i++) {
        page[i] = static_cast<uint8_t>(~i);
    }
    ASSERT_EQ(command(h, 0x02, 0x012300, page, 256), SystemP_SUCCESS);
    EXPECT_EQ(gQspiObjects[kCpu].frmLength, 258u);
    // The chip saw both frames whole: 06, then 02 with a 24-bit address.
    ASSERT_EQ(transcript().size(), 2u);
    EXPECT_EQ(transcript()[0], "06");
    EXPECT_EQ(transcript()[1].substr(0, 14), "02012300FFFEFD");
    // Two hex characters per byte: opcode, three address bytes and 256 data bytes make 260 bytes.
    EXPECT_EQ(transcript()[1].size(), 2u * 260u);
}

SIM_TEST(QspiFrame, ReadWithoutAddressPhaseGetsTheJedecId)
{
    start();
    QSPI_Handle h = open(kCpu);
    uint8_t id[3] = {};
    ASSERT_EQ(readCommand(h, 0x9F, id, 3), SystemP_SUCCESS);
    EXPECT_EQ(id[0], 0xC2);
    EXPECT_EQ(id[1], 0x23);
    EXPECT_EQ(id[2], 0x15);
    EXPECT_EQ(transcript(), std::vector<std::string>{"9F/3"});
}

// Frames the 12-bit frame-length field or the word size cannot carry are
// refused before anything is sent.
SIM_TEST(QspiFrame, FramesThatDoNotFitAreRefused)
{
    start();
    static uint8_t data[4100];
    // With 8-bit words the limit is 4096 words: 4095 bytes plus the opcode fit, and so do 4094
    // bytes plus opcode and address. One byte more fails either way. Lengths must be whole words:
    // 3 bytes fail at 16 bits, 6 fail at 32. A 12-bit word is refused even with no data.
    struct Case {
        uint32_t wrdLen;
        uint32_t addr;
        uint32_t len;
        int32_t expected;
    } cases[] = {
        {8u, QSPI_CMD_INVALID_ADDR, 4095u, SystemP_SUCCESS},  // 4096 words
        {8u, QSPI_CMD_INVALID_ADDR, 4096u, SystemP_FAILED},
        {8u, 0u, 4094u, SystemP_SUCCESS},
        {8u, 0u, 4095u, SystemP_FAILED},
        {16u, QSPI_CMD_INVALID_ADDR, 3u, SystemP_FAILED},   // not whole 16-bit words
        {32u, QSPI_CMD_INVALID_ADDR, 6u, SystemP_FAILED},
        {32u, QSPI_CMD_INVALID_ADDR, 8u, SystemP_SUCCESS},
        {12u, QSPI_CMD_INVALID_ADDR, 0u, SystemP_FAILED},   // not whole bytes
    };
    for (const Case &c : cases) {
        // The word length is read at open, so each case reopens. Closing at the end of the pass is
        // needed because opening an instance that is already open fails.
        gQspiAttrs[kCpu].wrdLen = c.wrdLen;
        QSPI_Handle h = open(kCpu);
        ASSERT_NE(h, nullptr);
        sim::qspi::clear_transcript();
        EXPECT_EQ(command(h, 0x0F, c.addr, data, c.len), c.expected) << c.wrdLen << "-bit words, " << c.len << " bytes";
        // A refused frame leaves the transcript empty, showing the check happens before anything
        // reaches the bus.
        EXPECT_EQ(transcript().size(), c.expected == SystemP_SUCCESS ? 1u : 0u);
        QSPI_close(h);
    }
}

// The SPI mode's polarity and phase land on the clock bits: the flash (modes
// 0 and 3) answers in mode 3 and not in mode 1.
SIM_TEST(QspiOpen, FrameFormatSetsClockPolarityAndPhase)
{
    start();
    struct Case {
        uint32_t frmFmt;
        uint8_t firstIdByte;
    } cases[] = {{0u, 0xC2}, {3u, 0xC2}, {1u, 0xFF}, {2u, 0xFF}};
    for (const Case &c : cases) {
        gQspiAttrs[kCpu].frmFmt = c.frmFmt;
        QSPI_Handle h = open(kCpu);
        ASSERT_NE(h, nullptr);
        uint8_t id[3] = {};
        ASSERT_EQ(readCommand(h, 0x9F, id, 3), SystemP_SUCCESS);
        EXPECT_EQ(id[0], c.firstIdByte) << "SPI mode " << c.frmFmt;
        QSPI_close(h);
    }
}

SIM_TEST(QspiOpen, OpenRules)
{
    start();
    QSPI_Handle h = open(kCpu);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(QSPI_getHandle(kCpu), h);
    // The failed second open returns nullptr without disturbing the handle already open.
    EXPECT_EQ(open(kCpu), nullptr) << "opening an open instance fails";
    EXPECT_EQ(QSPI_getHandle(kCpu), h) << "and leaves it open";
    EXPECT_EQ(open(2u), nullptr);
    EXPECT_EQ(QSPI_open(kDma, nullptr), nullptr) << "DMA needs the EDMA instance";
    EXPECT_EQ(QSPI_getHandle(kDma), nullptr);
    QSPI_close(h);
    EXPECT_EQ(QSPI_getHandle(kCpu), nullptr);
    // A null handle or null parameters return SystemP_FAILED.
    EXPECT_EQ(QSPI_readCmd(nullptr, nullptr), SystemP_FAILED);
    EXPECT_EQ(QSPI_readMemMapMode(h, nullptr), SystemP_FAILED);
    EXPECT_EQ(QSPI_setRxLines(nullptr, 0u), SystemP_FAILED);
}

SIM_TEST(QspiMemMap, CpuReadCopiesExactlyCount)
{
    start();
    QSPI_Handle h = open(kCpu);
    static uint8_t buf[64];
    std::memset(buf, 0xEE, sizeof buf);
    // 61 bytes from 0x3FFFC1 end just below 0x400000. window_reads(1) equal to 61 shows the CPU
    // path reads single bytes, and buf[61] still holding 0xEE shows nothing was written past
    // count.
    ASSERT_EQ(readWindow(h, 0x3FFFC1u, buf, 61u), SystemP_SUCCESS);
    expectFlashContent(buf, 0x3FFFC1u, 61u);
    EXPECT_EQ(buf[61], 0xEE);
    EXPECT_EQ(sim::qspi::window_reads(1), 61u);
}

// 32 KiB at a 4-byte-aligned offset: no CPU bytes, one 31744-byte chunk and a
// 1024-byte remainder, and not one byte more than asked.
SIM_TEST(QspiMemMap, DmaReadOfChunkAndRemainder)
{
    // The simulated machine is reset before each pass because start() sets everything up from
    // scratch; the read is run once with the EDMA interrupt and once without.
    for (uint32_t edmaInterrupt : {1u, 0u}) {
        sim::Machine::instance().reset();
        start(edmaInterrupt);
        QSPI_Handle h = open(kDma);
        ASSERT_NE(h, nullptr);
        static uint8_t buf[0x8000 + 4];
        std::memset(buf, 0xEE, sizeof buf);
        ASSERT_EQ(readWindow(h, 0x40000u, buf, 0x8000u), SystemP_SUCCESS);
        expectFlashContent(buf, 0x40000u, 0x8000u);
        EXPECT_EQ(buf[0x8000], 0xEE);
        // 0x8000 bytes is 32768 = 31744 + 1024: 7936 word reads for the chunk and 1024 byte reads
        // for the remainder.
        EXPECT_EQ(sim::qspi::window_reads(4), 31744u / 4u) << "the chunk moves in words";
        EXPECT_EQ(sim::qspi::window_reads(1), 1024u) << "the remainder byte by byte";
        QSPI_close(h);
    }
}

// Offsets off the 4-byte grid: the CPU copies up to the boundary, the EDMA the
// rest; with nothing left the EDMA is not started (it would never complete).
SIM_TEST(QspiMemMap, DmaReadCpuPrefix)
{
    start();
    QSPI_Handle h = open(kDma);
    ASSERT_NE(h, nullptr);
    struct Case {
        uint32_t offset, count, cpuBytes;
    } cases[] = {{0x1001u, 100u, 3u}, {0x1001u, 3u, 3u}, {0x1003u, 1u, 1u}, {0x1002u, 1u, 1u}, {0x1000u, 0u, 0u}};
    for (const Case &c : cases) {
        static uint8_t buf[128];
        std::memset(buf, 0xEE, sizeof buf);
        const uint32_t before = sim::qspi::window_reads(1) + sim::qspi::window_reads(2) + sim::qspi::window_reads(4);
        ASSERT_EQ(readWindow(h, c.offset, buf, c.count), SystemP_SUCCESS);
        expectFlashContent(buf, c.offset, c.count);
        EXPECT_EQ(buf[c.count], 0xEE);
        // Window counters are compared only when the CPU covers the whole read; otherwise EDMA
        // reads would add to the same counters.
        if (c.count == c.cpuBytes) {
            EXPECT_EQ(sim::qspi::window_reads(1) + sim::qspi::window_reads(2) + sim::qspi::window_reads(4) - before,
                      c.cpuBytes);
        }
    }
}

// A quad read needs the flash's QE bit and its 8 dummy clocks.
SIM_TEST(QspiMemMap, QuadReadNeedsQeAndDummyClocks)
{
    start();
    // Quad receive lines are set before open. The 0x6B read is given its 8 dummy bits after open,
    // because open() resets them to 0.
    gQspiAttrs[kCpu].rxLines = QSPI_RX_LINES_QUAD;
    QSPI_Handle h = open(kCpu);
    QSPI_setReadCmd(h, 0x6Bu);
    QSPI_setDummyBitCount(h, 8u);
    uint8_t buf[16];
    ASSERT_EQ(readWindow(h, 0x100u, buf, 16u), SystemP_SUCCESS);
    for (uint8_t b : buf) {
        EXPECT_EQ(b, 0xFF) << "QE clear: IO2 and IO3 undriven";
    }
    sim::qspi::set_status(0x40u, 0u);
    ASSERT_EQ(readWindow(h, 0x100u, buf, 16u), SystemP_SUCCESS);
    expectFlashContent(buf, 0x100u, 16u);
    // With 6 dummy bits the data is sampled too early, so the bytes no longer match the flash.
    QSPI_setDummyBitCount(h, 6u);
    ASSERT_EQ(readWindow(h, 0x100u, buf, 16u), SystemP_SUCCESS);
    bool same = true;
    for (uint32_t i = 0; i < 16; i++) {
        same = same && buf[i] == sim::qspi::flash_byte(0x100u + i);
    }
    EXPECT_FALSE(same) << "two dummy clocks short: the data comes shifted";
}
